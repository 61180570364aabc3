// cmd.txt: four prepared command lines for the keys F5..F8.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chat/commands.h"
#include "common/text_file.h"

char commandLines[commandLineCount][commandLineMax + 1];

void readCommandFileFrom(const char* path) {
    memset(commandLines, 0, sizeof commandLines);
    // Read whole, so that a device or a FIFO in its place is refused at once.
    static char text[textFileMax + 1];
    char reason[600];
    int openError = 0;
    int32_t length = readTextFile(path, text, reason, (int32_t)sizeof reason, &openError);
    if (length < 0) {
        // No file is no prepared commands; anything else is said.
        if (openError != ENOENT) fprintf(stderr, "%s\n", reason);
        return;
    }
    // A line longer than the field is read in pieces, each piece taking a line.
    int32_t at = 0, filled = 0;
    TextLine read;
    while (filled < commandLineCount && nextTextLine(text, length, &at, &read)) {
        int32_t done = 0;
        do {
            int32_t n = read.length - done < commandLineMax ? read.length - done : commandLineMax;
            memcpy(commandLines[filled], read.start + done, (size_t)n);
            commandLines[filled][n] = 0;
            done += n;
            filled++;
        } while (done < read.length && filled < commandLineCount);
    }
}

void readCommandFile() { readCommandFileFrom("./cmd.txt"); }
