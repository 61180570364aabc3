#pragma once
// Characters typed through the platform's text input, so that every keyboard
// layout types what its keys show.

// The oldest typed single-byte character not yet taken, or 0 when none is waiting.
int takeTypedChar();
// True when the platform delivers text input (a window exists).
bool textInputAvailable();
void pushTypedText(const char* utf8);
void clearTypedText();
