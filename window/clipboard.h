#pragma once
// Text from the system clipboard.

// Copies at most size - 1 bytes of the clipboard's text into buffer and
// terminates it; returns false (and an empty buffer) when there is none.
bool clipboardText(char* buffer, int size);
