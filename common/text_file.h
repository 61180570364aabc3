#pragma once
// Reading a small text file whole (a console's command file, a server's
// configuration): only a regular file, and only up to a size, is read, so
// that a device, a FIFO or a huge file named by mistake can neither block
// nor run for ever.
#include <cstdint>

constexpr int32_t textFileMax = 64 * 1024;

// Reads the regular file at path into out, which holds textFileMax + 1
// bytes, and ends it with a NUL: its length, or -1 with the complete reason
// in `reason` ("cannot open F: ...", "F is not a regular file", "F is larger
// than 64 KB", "cannot read F: ..."). When the file could not be opened, the
// errno of that goes to *openError if given (else it is 0), for a caller that
// words a missing file its own way.
int32_t readTextFile(const char* path, char* out, char* reason, int32_t reasonSize, int* openError = nullptr);

// One line of a text read whole: where it starts and how many bytes it has,
// without its '\n' and without the '\r' before that which a file written on
// Windows has. Not NUL-ended.
struct TextLine {
    const char* start;
    int32_t length;
};
// The line of text (length bytes) that starts at *at, with *at moved past
// it; false when none is left. A last line without its '\n' is a line too.
bool nextTextLine(const char* text, int32_t length, int32_t* at, TextLine* line);
