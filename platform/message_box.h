#pragma once
// An error for the user: always on standard error, and in a modal box with
// an OK button where the windowed program shows one (desktopCalls); a
// headless run and the program without a window print it only.

// The text is formatted printf-style into a 256-byte buffer.
void errorBox(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
