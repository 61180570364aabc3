#pragma once
// Writing a small file whole, so that a reader finds the old one or the new
// one and never half of either, even after a crash or a power cut.
#include <cstddef>

// Writes the bytes to a temporary file beside path (its name is path with
// the process number and ".new" added), flushes it to the disk and renames
// it over path. False, with errno set and the temporary removed, on failure;
// a path too long to name its temporary is a failure too.
bool replaceFile(const char* path, const void* bytes, size_t size);
