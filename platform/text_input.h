#pragma once
// Characters typed through the platform's text input, so that every keyboard
// layout types what its keys show, in UTF-8.

// Takes the oldest whole typed character not yet taken into out (up to 4
// bytes, not terminated); returns its length, 0 when none is waiting.
int takeTypedCharacter(char out[4]);
// True when the platform delivers text input (a window exists).
bool textInputAvailable();
// Keeps the whole characters of the text that may be typed (no control
// characters, no broken sequences) while they fit.
void pushTypedText(const char* utf8);
void clearTypedText();
