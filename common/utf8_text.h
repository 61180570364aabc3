#pragma once
// Texts that hold UTF-8 in fixed-size byte fields: cutting one to fit never
// splits a character.
#include <cstdint>

// The length of the longest prefix of text (NUL-terminated) that is at most
// maxBytes long and ends at a character boundary: the byte after it is not a
// continuation byte (10xxxxxx). 0 when maxBytes is 0 or less.
int32_t utf8PrefixLength(const char* text, int32_t maxBytes);

// Copies that prefix of text for outSize - 1 bytes into out and terminates
// it; out must hold outSize bytes (outSize 1 or more).
void copyUtf8Prefix(char* out, int32_t outSize, const char* text);
