#pragma once
// Breakable articles placed by the point file.

void updateArticles();
