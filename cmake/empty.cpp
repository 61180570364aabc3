// Placeholder translation unit for a room without sources yet.
