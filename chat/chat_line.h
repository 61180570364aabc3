#pragma once
// The chat line the user types into, and its keys.
#include <cstdint>

constexpr int chatTextMax = 99;
extern char chatText[chatTextMax + 1];
extern int32_t chatLength;
extern int32_t chatOpen;  // 1 while the user is typing

// Once per tick while the game window is in the foreground.
void chatKeys();
