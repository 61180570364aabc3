#pragma once
// Reading a resource file whole, for the picture and mesh readers.

// The file's bytes in a buffer from malloc (the caller frees it), or null
// when it cannot be read, is empty or is larger than maxBytes.
unsigned char* readWholeFile(const char* path, long maxBytes, long* size);
