#pragma once
// Text from the network on a terminal: a peer's name or chat may hold escape
// sequences or line breaks that would repaint the console or forge lines of
// the host's own, so every control character is shown in caret form instead
// ("^[" for escape, "^J" for a line break, "^?" for 0x7F), as cat -v does.
#include <cstdint>
#include <cstdio>

// Writes text into out (outSize bytes, 1 or more) with each byte below 0x20
// and 0x7F as a caret pair, cut where out is full (never inside a pair) and
// terminated. Returns the length written.
int32_t showControlCharacters(const char* text, char* out, int32_t outSize);

// Prints text shown that way and a line break on `stream`, then flushes it.
void printTerminalLine(FILE* stream, const char* text);
