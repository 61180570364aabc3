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
    int32_t at = 0;
    for (int32_t i = 0; i < commandLineCount && at < length; i++) {
        char* line = commandLines[i];
        int32_t n = 0;
        while (n < commandLineMax && at < length) {
            char c = text[at++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = 0;
        size_t kept = strlen(line);
        if (kept > 0 && line[kept - 1] == '\n') line[--kept] = '\0';
        // A file written on Windows ends its lines with CR LF; the CR is no
        // part of the command.
        if (kept > 0 && line[kept - 1] == '\r') line[--kept] = '\0';
    }
}

void readCommandFile() { readCommandFileFrom("./cmd.txt"); }
