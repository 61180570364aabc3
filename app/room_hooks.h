#pragma once
// The one place where the rooms that call up get their tables filled in:
// the world's mission resources (renderer, cursor, message box), the sound
// calls and the message senders of the simulation and its effects, and the
// session's hooks (score file, replay). Called once, first thing at start-up.
void connectRoomHooks();
