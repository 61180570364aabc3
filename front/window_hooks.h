#pragma once
// The tables the windowed program fills in beside connectRoomHooks(): the
// world's mission resources (renderer, cursor, message box), the sound calls,
// the screens' options screen, the desktop's message box and clipboard, and
// app's front end. Called once at start-up, after connectRoomHooks().
void connectWindowHooks();
