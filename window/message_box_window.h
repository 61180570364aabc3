#pragma once
// The desktop's modal message box with an OK button, over no window of ours.
void showMessageBoxWindow(const char* caption, const char* text);
