/*
 * Reads a file into a malloc buffer and hands it out only when all its bytes arrived.
 */
#include "common/whole_file.h"
#include "common/data_path.h"

#include <cstdio>
#include <cstdlib>

unsigned char* readWholeFile(const char* path, long maxBytes, long* size) {
    *size = 0;
    FILE* f = openDataFile(path, "rb");
    if (!f) return nullptr;
    // Stays -1 when the seek fails, so the length check below refuses the file.
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    unsigned char* data = nullptr;
    if (length > 0 && length < maxBytes && fseek(f, 0, SEEK_SET) == 0) {
        data = (unsigned char*)malloc((size_t)length);
        if (data && fread(data, 1, (size_t)length, f) != (size_t)length) {
            free(data);
            data = nullptr;
        }
    }
    fclose(f);
    if (data) *size = length;
    return data;
}
