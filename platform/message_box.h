#pragma once
// A modal message box with an OK button; headless runs print it on stderr.

// The text is formatted printf-style into a 256-byte buffer.
void errorBox(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
