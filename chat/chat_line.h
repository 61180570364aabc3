#pragma once
// The chat line the user types into, and its keys.
#include <cstdint>

constexpr int chatTextMax = 99;
extern char chatText[chatTextMax + 1];
extern int32_t chatLength;
extern int32_t chatOpen;  // 1 while the user is typing

// Ticks until F5..F8 run a command line again; 0 when ready.
constexpr int32_t hotKeyCooldownTicks = 100;
extern int32_t hotKeyCooldown;

// Once per tick while the game window is in the foreground.
void chatKeys();
// Appends text to the chat line as far as it has room; tabs and line breaks
// become spaces.
void pasteIntoChatLine(const char* text);
// Replaces the chat line's text (cut to chatTextMax); chatOpen is unchanged.
void setChatText(const char* text);
void emptyChatLine();
