#pragma once
// What the host knows a seated human may hold and fire: for each of its two
// weapon slots an upper bound of the weapon and of the rounds left, and how
// fast it may fire them. Reloads, fire-mode changes and slot changes send
// no message, so the record is a bound, never a copy of the client's human:
// every honest sequence of inputs stays inside it. The host's match rules
// read and spend it; the simulation grants what the host's pick-ups hand out.
//
// Times are the host's clock in milliseconds, handed in by the caller: the
// bounds must follow the messages as they arrive, and a host that falls
// behind its ticks must not slow an honest shooter down.
#include <cstdint>

#include "common/units.h"

#include "sim/human.h"

// Messages bunch on their way: a stall of 400 ms, 30 ms of jitter either
// way and a host tick of 30 ms before they are read. Every bound below that
// compares arrival times allows this much.
constexpr int32_t bunchingMs = 700;
// A bullet lives 40 ticks on the host.
constexpr int32_t bulletLifeMs = 40 * tickMs;
// Shots of one sender whose bullets may still fly: the fastest weapon fires
// every 3 ticks (90 ms), and what it fired over a bullet's life and the
// bunching may arrive within one bullet's life: (1200 + 700) / 90 rounded up.
constexpr int32_t liveShotCap = 22;

struct HeldWeaponBound {
    int8_t weapon;         // weaponTable row the slot may hold; 0 empty
    int16_t rounds;        // rounds granted to the slot less those fired
    float tokens;          // shots the rate bucket allows now
    uint32_t refilledAt;   // ms the bucket was last filled up to
    int16_t sinceReload;   // shots since the last pause long enough to reload
    uint32_t lastShotAt;   // ms of the slot's last accepted shot or throw
    int8_t fired;          // 0 until its first shot: full, rested, no time yet
};

struct WeaponBound {
    int8_t bounded;        // 1 once the host's match start took the human's weapons
    int8_t inHand;         // the slot the host believes in hand, 0 or 1
    HeldWeaponBound slot[2];
    uint32_t shotAt[liveShotCap];  // ms of the latest accepted shots, a ring
    int32_t shotRing;              // next place in shotAt
    int32_t shotsKept;             // places of shotAt in use
};

extern WeaponBound weaponBounds[humanCount];

// The human's loadout as the match start made it: both slots' weapons with
// their magazine and reserve, the buckets full.
void takeWeaponBounds(int slot);
// No bounds for any slot: nothing is checked until the next match start.
void clearWeaponBounds();
// The host handed the human a weapon lying in the level (with the rounds it
// lay there with) into its empty hand.
void grantWeapon(int slot, int weapon, int rounds);

// Two rows are one weapon when they are: the pistol's two fire modes are.
bool sameWeapon(int a, int b);
// The bounded slot (0 or 1) holding weapon, or -1.
int heldSlotOf(int slot, int weapon);
// The bounded slot whose weapon fires bullets with these table values, or -1.
int slotFiring(int slot, int power, int penetration, int speed);
// The weapon's rate: ms between two shots, the two fire modes of the pistol
// counting as the faster.
int32_t fireIntervalMs(int weapon);
// Shots the bucket of the weapon holds when full: the shots of one second
// and the one under way, so that a second's bunching is absorbed, but never
// more than a magazine (a grenade's next one is in hand at once, so two).
int32_t bucketSize(int weapon);

enum ShotVerdict : int8_t {
    ShotAllowed = 0,
    ShotNoRounds,   // more shots than rounds granted
    ShotTooFast,    // faster than the weapon fires, beyond the bunching
    ShotNoReload,   // a magazine and more without a pause to reload
    ShotTooMany,    // more bullets in flight than any weapon can have
};
// Whether a shot (or throw) from the bounded slot fits the record now; when
// it does, the round is spent.
ShotVerdict spendRound(int slot, int heldSlot, uint32_t nowMs);
// Accepted shots whose bullets may still fly.
int32_t liveShots(int slot, uint32_t nowMs);
