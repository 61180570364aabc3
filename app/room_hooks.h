#pragma once
// The one place where the rooms that call up get their tables filled in:
// the world's mission resources (renderer and cursor) and the session's
// reports (score file). Called once, first thing at start-up.
void connectRoomHooks();
