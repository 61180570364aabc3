#pragma once
// The network dialog's own small window, drawn with Dear ImGui before the
// game window exists. The dialog's fields and commands are in lobby/network_dialog.h.

// Opens the dialog and shows its window until START, EXIT or closing;
// netRole says what was chosen (RoleNone for a cancel, or when no window
// could be opened, which also marks the run as failed).
void runNetworkDialog();

// Shows the dialog until START, EXIT or closing; false when no window could be opened.
bool runNetworkDialogWindow();

// The steps of runNetworkDialogWindow, for taking a picture of the dialog.
bool openDialogWindow();
// Handles waiting window events and draws one frame.
void drawDialogFrame();
// Draws one frame and writes it as a 24-bit BMP file; false when the file cannot be written.
bool saveDialogPicture(const char* path);
void closeDialogWindow();

constexpr int dialogWindowWidth = 502;   // 251 dialog units
constexpr int dialogWindowHeight = 630;  // 315 dialog units
