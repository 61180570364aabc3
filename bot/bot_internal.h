#pragma once
// What the parts of the bot share within the room.
#include <cstdint>

#include "common/vector3.h"

struct Human;

// The bot's own generator: 0..32767.
int botRand();
// A random float in -1..1.
float botSpread();
// The angle (radians, -pi..pi) by which the local human must turn right to
// face (x, z); and the pitch to look at height y.
float botYawTo(const Human& h, float x, float z);
float botPitchTo(const Human& h, float x, float y, float z);
float wrapPi(float a);

// Turns the view toward yaw and pitch offsets (radians) with the mouse,
// no faster than the skill allows.
void botTurn(float yawError, float pitchError, float fraction);
// Keys to move toward the direction a (radians relative to the view): one of
// the eight key combinations closest to it.
uint16_t botMoveKeys(float relativeYaw);

// Navigation: plans to node goal when needed and returns the movement keys
// that follow the path (and sets *faceYaw to the yaw the path leads to);
// 0 keys when there is no way.
uint16_t botFollowPath(const Human& h, float* faceYaw, bool* jump);
// Sets a new goal node (re-plans when it changed).
void botSetGoal(int kind, int ref, int node);
// Un-sticking: keys for this tick when the bot is stuck, or 0.
uint16_t botUnstick(const Human& h, bool wantsToMove);

// Weapons: the keys of the last steps to the weapon being fetched and of
// taking it (0 while it is still far; *direct when it steers straight at it).
uint16_t botPickUpStep(const Human& h, float* faceYaw, bool* direct);
// Gives up the ground weapon for a while (it could not be reached).
void botForgetWeaponGoal(int ground);

// Team play. Whether the bot should break the line of sight to its target
// now (hurt, or reloading with the enemy near, for a skill that does);
// looking for cover and going there (false when there is none within
// reach); whether it stays in cover this tick.
bool botWantsCover(const Human& h, int target);
bool botTakeCover(const Human& h, int target);
bool botHoldingCover(const Human& h);
// The movement keys, turned away from a team-mate standing too close.
uint16_t botKeepApart(const Human& h, uint16_t keys);
// The person of the team this bot goes with, or -1 (no person, or this bot
// is not one of the one or two with each).
int botPersonToFollow(const Human& h);

// Fight.
void botSense();
uint16_t botFight(Human& h, int target);
uint16_t botWeaponUpkeep(Human& h, bool enemyInSight);
bool botGrenadeStep(Human& h, uint16_t* keys);
// The movement keys, turned away from where its own grenade is about to
// burst.
uint16_t botAwayFromOwnBurst(const Human& h, uint16_t keys);
void botMaybeGrenade(const Human& h, int target);
// A grenade at a spot: an enemy there in sight, or last seen there going
// round a corner.
void botMaybeGrenadeAt(const Human& h, float x, float y, float z, bool aroundCorner);
// How much a grenade at (x, y, z) is worth: 0 never (a team-mate or the bot
// itself inside the blast, out of reach), 1 at one enemy in the open, 2 at
// a group, at one behind cover or round a corner, 3 at a group behind cover.
int botGrenadeWorthThrowing(const Human& h, float x, float y, float z, bool aroundCorner);
