#pragma once
// Whom the camera of a player without a living human of his own watches: a
// living player, seen from his eyes, or the free camera. Watching reads the
// humans and places only the camera; no table of the world changes, so the
// host's word and every machine's simulation stay as they are.
#include <cstdint>

// The human watched from his eyes, or -1 for the free camera.
extern int32_t watchedSlot;
// 1 while the player has chosen the free camera: nobody is taken to be
// watched until he asks for it.
extern int32_t watchingFree;

// The first slot after `after`, in slot order and wrapping round (so `after`
// itself comes last), of a living human of `team` (any team when team is
// negative); -1 when there is none.
int32_t nextWatchableSlot(int32_t after, int32_t team);

// One tick of a player who watches (his own human fell or he has none):
// `next` steps to the next living player of `team` (any when negative),
// `toggleFree` goes to the free camera and back to the one watched before
// (in the free camera `next` does nothing). A watched player who lies
// dead gives way to the next; while nobody is left, the camera is free.
// `autoFollow` 0 (a playback) takes nobody on its own: the viewer chooses.
void watchStep(bool next, bool toggleFree, int32_t team, bool autoFollow);
// Follows `slot` from now on (-1: the free camera).
void watchSlot(int32_t slot);
// Places the camera for the tick: at the eyes of the watched human, or
// flown free (freeCamera), starting where the last view left it.
void placeWatchCamera();
// Mission start and a player who plays again: nobody watched, the next
// watcher takes the first living team-mate.
void resetWatching();
