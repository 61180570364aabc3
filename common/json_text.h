#pragma once
// Texts written into JSON lines (the log in JSON, `status json`): every name
// and chat line comes from the network, so each is written as one JSON
// string whatever bytes it holds.
#include <cstdint>

// Writes text as a quoted JSON string into out (outSize bytes, 3 or more):
// '"', '\\' and control characters escaped, whole UTF-8 characters as they
// are, each byte of a broken sequence as the code point of that byte
// (\u0080..\u00FF), so that the line stays valid UTF-8. Cut before a piece
// that does not fit, always closed and terminated. Returns the length.
int32_t jsonString(const char* text, char* out, int32_t outSize);
