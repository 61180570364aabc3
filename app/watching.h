#pragma once
// The keys of a player out of the match: his human lies dead, or he has
// none in it. He watches the living players of his team from their eyes.

// One tick of watching, keys read when `keys` (the window has them): the
// fire key steps to the next team-mate, the jump key goes to the free
// camera and back (where the fire key flies faster, as ever). A playback's
// viewer chooses with the playback's own keys, and nobody is followed
// until he does. Each change of whom he watches is logged ("watching NAME",
// "free camera"). Then the camera is placed.
void watchTheMatch(bool keys);
// The player plays again (his human stands): the next watching is told anew.
void stopWatching();
