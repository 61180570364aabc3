#pragma once
// The one place where the rooms below app that call up get their tables
// filled in, as far as a program without a window has them: the session's
// hooks (score file, replay, the host's bots), the message senders of the
// simulation and its effects, and the host's claim checks. The windowed
// program adds its own with connectWindowHooks() (front/window_hooks.h).
// Called once, first thing at start-up.
void connectRoomHooks();
