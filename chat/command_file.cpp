// cmd.txt: four prepared command lines for the keys F5..F8.
#include <cstdio>
#include <cstring>

#include "chat/commands.h"

char commandLines[commandLineCount][commandLineMax + 1];

void readCommandFileFrom(const char* path) {
    memset(commandLines, 0, sizeof commandLines);
    FILE* f = fopen(path, "r");
    if (!f) return;
    // A line longer than the field is read in pieces, each piece taking a line.
    for (int32_t i = 0; i < commandLineCount; i++) {
        char* line = commandLines[i];
        if (!fgets(line, commandLineMax + 1, f)) break;
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
        // A file written on Windows ends its lines with CR LF; the CR is no
        // part of the command.
        if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    }
    fclose(f);
}

void readCommandFile() { readCommandFileFrom("./cmd.txt"); }
