/*
 * Keeps, for each human slot, a record of the two weapons held, the rounds left and the times of
 * recent bullets, and decides from it whether a shot may be fired. The record is taken from the
 * human's state and changed by later grants. A lookup by weapon or by bullet figures gives the
 * held slot that spendRound then charges. The rate of fire is held by a bucket of tokens that
 * refills with time.
 */
#include "sim/weapon_bounds.h"

#include <cstring>

#include "world/weapon_table.h"

WeaponBound weaponBounds[humanCount];

namespace {

// The host's clock and a client's may run apart by a little over a match.
constexpr float clockDrift = 1.02f;

bool firearm(int weapon) {
    return validWeapon(weapon) && weapon != WeaponNone && weapon != WeaponCase;
}

void fillSlot(HeldWeaponBound& s, int weapon, int rounds) {
    s.weapon = (int8_t)(validWeapon(weapon) ? weapon : WeaponNone);
    if (rounds < 0) rounds = 0;
    s.rounds = (int16_t)(rounds > 510 ? 510 : rounds);
    // The bucket starts full, and while fired is 0 the zeroed times below are not used to measure
    // a pause.
    s.tokens = (float)bucketSize(s.weapon);
    s.refilledAt = 0;
    s.sinceReload = 0;
    s.lastShotAt = 0;
    s.fired = 0;
}

}  // namespace

bool sameWeapon(int a, int b) {
    auto pistol = [](int w) { return w == WeaponGlockSemi || w == WeaponGlockFull; };
    return a == b || (pistol(a) && pistol(b));
}

int32_t fireIntervalMs(int weapon) {
    if (!validWeapon(weapon)) return 0;
    int32_t ticks = weaponTable[weapon].fireInterval;
    if (sameWeapon(weapon, WeaponGlockSemi)) {
        int32_t other = weaponTable[WeaponGlockFull].fireInterval;
        int32_t semi = weaponTable[WeaponGlockSemi].fireInterval;
        // Either mode matches the same held weapon, so the faster one sets the limit.
        ticks = other < semi ? other : semi;
    }
    return ticks * tickMs;
}

int32_t bucketSize(int weapon) {
    int32_t interval = fireIntervalMs(weapon);
    if (!firearm(weapon) || interval <= 0) return 0;
    // Rounds a second's worth of shots up and adds one: at 300 ms this is 1 + 1299 / 300 = 5, and
    // a magazine of 3 would cut it to 3.
    int32_t second = 1 + (1000 + interval - 1) / interval;
    int32_t magazine = weaponTable[weapon].magazineSize;
    if (magazine < 2) magazine = 2;
    return second < magazine ? second : magazine;
}

void takeWeaponBounds(int slot) {
    if (!validHumanSlot(slot)) return;
    const Human& h = humans[slot];
    WeaponBound& b = weaponBounds[slot];
    memset(&b, 0, sizeof b);
    for (int s = 0; s < 2; s++) fillSlot(b.slot[s], h.weapon[s], h.magazine[s] + h.reserve[s]);
    b.inHand = (int8_t)handSlot(h);
    b.bounded = 1;
}

void clearWeaponBounds() { memset(weaponBounds, 0, sizeof weaponBounds); }

void grantWeapon(int slot, int weapon, int rounds) {
    if (!validHumanSlot(slot) || !weaponBounds[slot].bounded) return;
    WeaponBound& b = weaponBounds[slot];
    // A pick-up goes into an empty hand; the host believes the hand is the
    // slot it last saw emptied, or, with none empty, the one in hand.
    int into = b.slot[b.inHand].weapon == WeaponNone ? b.inHand : -1;
    // With both slots full, the weapon in hand is the one overwritten.
    if (into < 0) into = b.slot[0].weapon == WeaponNone ? 0 : (b.slot[1].weapon == WeaponNone ? 1 : b.inHand);
    fillSlot(b.slot[into], weapon, rounds);
    b.inHand = (int8_t)into;
}

int heldSlotOf(int slot, int weapon) {
    if (!validHumanSlot(slot)) return -1;
    const WeaponBound& b = weaponBounds[slot];
    // The hand is tried first, so two alike weapons resolve to the one in use.
    if (b.slot[b.inHand].weapon != WeaponNone && sameWeapon(b.slot[b.inHand].weapon, weapon)) return b.inHand;
    for (int s = 0; s < 2; s++)
        if (b.slot[s].weapon != WeaponNone && sameWeapon(b.slot[s].weapon, weapon)) return s;
    return -1;
}

int slotFiring(int slot, int power, int penetration, int speed) {
    if (!validHumanSlot(slot)) return -1;
    const WeaponBound& b = weaponBounds[slot];
    for (int k = 0; k < 2; k++) {
        int s = k == 0 ? b.inHand : 1 - b.inHand;
        int w = b.slot[s].weapon;
        if (!firearm(w) || w == WeaponGrenade) continue;
        const WeaponSpec& row = weaponTable[w];
        if (row.damage == power && row.penetration == penetration && row.bulletSpeed == speed) return s;
    }
    return -1;
}

// Ages are unsigned differences, so they stay right when the millisecond clock wraps past zero.
int32_t liveShots(int slot, uint32_t nowMs) {
    if (!validHumanSlot(slot)) return 0;
    const WeaponBound& b = weaponBounds[slot];
    int32_t n = 0;
    for (int32_t i = 0; i < b.shotsKept; i++)
        if (nowMs - b.shotAt[i] < (uint32_t)bulletLifeMs) n++;
    return n;
}

// The slot must be valid. A refusal takes no token or round, though the refill and a reload
// already noticed are kept.
ShotVerdict spendRound(int slot, int heldSlot, uint32_t nowMs) {
    WeaponBound& b = weaponBounds[slot];
    HeldWeaponBound& s = b.slot[heldSlot & 1];
    int w = s.weapon;
    if (!firearm(w) || s.rounds <= 0) return ShotNoRounds;
    int32_t interval = fireIntervalMs(w);
    float size = (float)bucketSize(w);
    if (s.fired) s.tokens += (float)(nowMs - s.refilledAt) * clockDrift / (float)interval;
    if (s.tokens > size) s.tokens = size;
    // Moves on even when the shot is refused, or the same time would be credited twice.
    s.refilledAt = nowMs;
    if (s.tokens < 1.0f) return ShotTooFast;
    // A pause this long is a reload, however the link bunched the shots
    // around it; without one, no more than a magazine.
    int32_t reloadPauseMs = weaponTable[w].reloadTime * tickMs - bunchingMs;
    // Where a reload pause is no longer than the firing interval, the two cannot be told apart, so
    // magazines are not counted.
    if (reloadPauseMs > interval) {
        if (!s.fired || nowMs - s.lastShotAt >= (uint32_t)reloadPauseMs) s.sinceReload = 0;
        if (s.sinceReload >= weaponTable[w].magazineSize) return ShotNoReload;
    }
    // Grenades in flight are counted where they fly (the grenade table).
    bool bullets = w != WeaponGrenade;
    if (bullets && liveShots(slot, nowMs) >= liveShotCap) return ShotTooMany;
    s.tokens -= 1.0f;
    s.rounds -= 1;
    s.sinceReload += 1;
    s.lastShotAt = nowMs;
    s.fired = 1;
    if (bullets) {
        // With the ring full, the cap check above has ensured that the oldest entry, overwritten
        // here, has outlived its bullet.
        b.shotAt[b.shotRing] = nowMs;
        b.shotRing = (b.shotRing + 1) % liveShotCap;
        if (b.shotsKept < liveShotCap) b.shotsKept += 1;
    }
    b.inHand = (int8_t)(heldSlot & 1);
    return ShotAllowed;
}
