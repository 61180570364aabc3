#pragma once
// What only a program with a window does for the rooms below it: a message
// box shown on the desktop and the clipboard's text. The windowed program
// fills the table in at start-up; a program without a window keeps the
// stand-ins, since its message went to standard error already and it has no
// clipboard to read.
struct DesktopCalls {
    void (*showMessageBox)(const char* caption, const char* text);
    // As clipboardText() of the window room: at most size - 1 bytes, terminated.
    bool (*clipboardText)(char* buffer, int size);
};
extern const DesktopCalls noDesktopCalls;
extern DesktopCalls desktopCalls;
