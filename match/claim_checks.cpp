#include "match/claim_checks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/message_log.h"
#include "common/units.h"
#include "net/host_claims.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "platform/clock.h"
#include "sim/grenades.h"
#include "sim/human.h"
#include "sim/movement_bounds.h"
#include "sim/weapon_bounds.h"
#include "match/server_counters.h"
#include "world/collision.h"
#include "world/weapon_table.h"

namespace {

// Each kind of refused claim, said to the operator once per player and match.
enum Claim : int32_t {
    ClaimAfterDeath,
    ClaimShotHand,
    ClaimShotValues,
    ClaimShotRounds,
    ClaimShotRate,
    ClaimShotReload,
    ClaimShotMany,
    ClaimOrigin,
    ClaimOriginSolid,
    ClaimGrenadeHand,
    ClaimGrenadeValues,
    ClaimGrenadeMany,
    ClaimDropWeapon,
    ClaimDropSpeed,
    ClaimDropRate,
    ClaimDropRounds,
    ClaimInHand,
    ClaimMoveFar,
    ClaimMoveHigh,
    ClaimMoveHover,
    ClaimMoveInBlock,
    ClaimMoveUnderFloor,
    ClaimChatName,
};

// The names the metrics count each kind of refused claim under.
const char* const claimNames[] = {
    "after-death", "shot-hand", "shot-values", "shot-rounds", "shot-rate", "shot-reload", "shot-many",
    "origin", "origin-solid", "grenade-hand", "grenade-values", "grenade-many", "drop-weapon", "drop-speed",
    "drop-rate", "drop-rounds", "in-hand", "move-far", "move-high", "move-hover", "move-in-block",
    "move-under-floor", "chat-name",
};
static_assert(sizeof claimNames / sizeof claimNames[0] == ClaimChatName + 1, "a name for every kind of claim");

struct SenderClaims {
    uint32_t said;        // one bit per Claim said this match
    float chatTokens;     // chat lines the sender may send now
    uint32_t chatAt;      // ms the chat bucket was last filled up to
    uint32_t toldAt;      // ms the sender was last told it sends too fast
    int8_t told;          // 1 once told
    float dropTokens;     // weapons the sender may drop now
    uint32_t dropAt;
};

SenderClaims senders[connectionSlotCount];
uint32_t deathAt[humanCount];
int8_t deathSeen[humanCount];

// A thrown-away weapon leaves at the shoulders and 0.5 in front.
constexpr float dropHeight = shoulderHeight;
constexpr float dropAhead = 0.5f;
constexpr uint8_t bulletLife = 40;
constexpr float throwSpeed = 0.8f;
constexpr uint8_t grenadeFuse = 100;
// A weapon thrown away flies at 0.15 and level; one given up at a death at
// 0.03 to 0.12, rising up to 0.19 (one wire step of 0.0025 either way).
constexpr float wireSpeedStep = 0.0026f;

const char* weaponName(int w) {
    static char names[4][16];
    static int next = 0;
    char* out = names[next++ & 3];
    if (!validWeapon(w)) {
        snprintf(out, 16, "weapon %d", w);
        return out;
    }
    snprintf(out, 16, "%s", weaponNames[w]);
    for (int i = (int)strlen(out) - 1; i >= 0 && out[i] == ' '; i--) out[i] = 0;
    return out;
}

void sayClaim(int32_t c, Claim claim, const char* verb, const char* format, va_list args) {
    SenderClaims& s = senders[c];
    uint32_t bit = 1u << claim;
    if (s.said & bit) return;
    s.said |= bit;
    char detail[120];
    vsnprintf(detail, sizeof detail, format, args);
    char text[180];
    snprintf(text, sizeof text, "%s %s", verb, detail);
    logLine(text, colourOrange);
}

// A claim refused: said once per player and match, suspicion every time.
void refuse(int32_t c, Claim claim, int32_t reason, const char* format, ...) {
    HostConnection& hc = hostConnections[c];
    hc.suspicion += refusedClaimSuspicion;
    hc.lastReason = reason;
    countRefusedClaim(claimNames[claim]);
    va_list args;
    va_start(args, format);
    sayClaim(c, claim, "refused", format, args);
    va_end(args);
}

// A claim cut down to the host's bounds and let through.
void sayOnce(int32_t c, Claim claim, const char* format, ...) {
    va_list args;
    va_start(args, format);
    sayClaim(c, claim, "bounded", format, args);
    va_end(args);
}

// A human the host has bounds for: seated by the host's own match start.
bool bounded(int32_t h) { return weaponBounds[h].bounded && movementBounds[h].bounded; }

// Claims of a human who died: the client keeps acting until the Death
// reaches it, so what arrives within its round trip (and the bunching) is
// dropped without a word; later ones are refused.
bool stillActing(int32_t c, int32_t h, const char* what) {
    if (humanAlive(humans[h])) return true;
    uint32_t now = clockMs();
    float ping = hostConnections[c].pingAverage;
    uint32_t grace = (uint32_t)(2.0f * (ping > 0.0f ? ping : 500.0f)) + (uint32_t)bunchingMs;
    if (deathSeen[h] && now - deathAt[h] <= grace) return false;
    refuse(c, ClaimAfterDeath, KickDataParam, "%s from %s: %.1f s after the death", what, sessionTable[c].name,
           deathSeen[h] ? (double)(now - deathAt[h]) / 1000.0 : 0.0);
    return false;
}

// Whether a point the client says its human acted from lies where the
// human can have been: within one report's movement of the last accepted
// report (a shot is fired at most six ticks after it, and the messages of
// one connection arrive in order), `height` above the feet, and not deep
// inside a block.
bool placeHolds(int32_t c, int32_t h, float x, float y, float z, float height, float ahead, const char* what,
                bool solidMatters = true) {
    const MovementBound& m = movementBounds[h];
    float covered = (float)(m.pending + 1);
    float reach = reportReach * covered + ahead + 0.03f;
    float dx = x - m.x, dz = z - m.z;
    float away = sqrtf(dx * dx + dz * dz);
    float dy = y - (m.y + height);
    float up = (jumpRise + 0.1f) * covered;
    float down = fallPerTick * (float)ticksPerReport * covered + 0.1f;
    if (!(away <= reach) || !(dy <= up) || !(dy >= -down)) {
        refuse(c, ClaimOrigin, KickDataParam, "%s from %s: from %.2f away and %.2f up (%.2f and %.2f..%.2f allowed)", what,
               sessionTable[c].name, (double)away, (double)dy, (double)reach, (double)-down, (double)up);
        return false;
    }
    bool deep = solidMatters && pointInBlocks(x, y, z);
    const float around[4][2] = {{0.1f, 0}, {-0.1f, 0}, {0, 0.1f}, {0, -0.1f}};
    for (const auto& o : around) deep = deep && pointInBlocks(x + o[0], y, z + o[1]);
    if (deep) {
        refuse(c, ClaimOriginSolid, KickDataParam, "%s from %s: from inside a block at %.2f %.2f %.2f", what,
               sessionTable[c].name, (double)x, (double)y, (double)z);
        return false;
    }
    return true;
}

bool firesBullets(int w) {
    return validWeapon(w) && w != WeaponNone && w != WeaponGrenade && w != WeaponCase && w != WeaponShotgun;
}

void refuseSpend(int32_t c, ShotVerdict v, int w, const char* what) {
    const char* name = sessionTable[c].name;
    switch (v) {
    case ShotNoRounds:
        refuse(c, ClaimShotRounds, KickDataParam, "%s from %s: no round left of %s", what, name, weaponName(w));
        break;
    case ShotTooFast:
        refuse(c, ClaimShotRate, KickDataParam, "%s from %s: faster than %s fires (every %d ms)", what, name,
               weaponName(w), (int)fireIntervalMs(w));
        break;
    case ShotNoReload:
        refuse(c, ClaimShotReload, KickDataParam, "%s from %s: more than %d rounds of %s without a reload", what,
               name, validWeapon(w) ? (int)weaponTable[w].magazineSize : 0, weaponName(w));
        break;
    case ShotTooMany:
        refuse(c, ClaimShotMany, KickDataParam, "%s from %s: %d bullets in flight", what, name, (int)liveShotCap);
        break;
    default:
        break;
    }
}

// A round from the bounded slot s, or from the other slot when it holds a
// weapon of the same table values (two pistols alike) and s cannot fire.
ShotVerdict spendFrom(int32_t h, int* s, bool (*alike)(int, int)) {
    ShotVerdict v = spendRound(h, *s, clockMs());
    if (v == ShotAllowed) return v;
    int o = 1 - *s;
    const WeaponBound& b = weaponBounds[h];
    if (alike(b.slot[*s].weapon, b.slot[o].weapon) && spendRound(h, o, clockMs()) == ShotAllowed) {
        *s = o;
        return ShotAllowed;
    }
    return v;
}

bool sameBullets(int a, int b) {
    if (!firesBullets(a) || !firesBullets(b)) return false;
    const WeaponSpec& p = weaponTable[a];
    const WeaponSpec& q = weaponTable[b];
    return p.damage == q.damage && p.penetration == q.penetration && p.bulletSpeed == q.bulletSpeed;
}

bool judgeShot(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return humans[h].state != Dead;
    if (!stillActing(c, h, "Shot")) return false;
    ShotMessage m = decodeMessage<ShotMessage>(payload, messageLength(Shot));
    if (!placeHolds(c, h, m.x, m.y, m.z, eyeHeight, 0.0f, "Shot")) return false;
    WeaponBound& b = weaponBounds[h];
    // A change of weapons says which comes into the hand; with nothing that
    // fires in the hand, nothing is fired.
    if (!firesBullets(b.slot[b.inHand].weapon)) {
        refuse(c, ClaimShotHand, KickDataParam, "Shot from %s: %s in hand", sessionTable[c].name,
               weaponName(b.slot[b.inHand].weapon));
        return false;
    }
    int s = slotFiring(h, m.power, m.penetration, m.speed);
    if (s >= 0 && !firesBullets(b.slot[s].weapon)) s = -1;
    if (s < 0 || m.life != bulletLife) {
        // Not what any weapon it holds fires: the weapon in hand's bullet, if any.
        int fallback = s >= 0 ? s : b.inHand;
        int w = b.slot[fallback].weapon;
        refuse(c, ClaimShotValues, KickDataParam, "Shot from %s: power %d penetration %d speed %d life %d for %s",
               sessionTable[c].name, m.power, m.penetration, m.speed, m.life, weaponName(w));
        s = fallback;
    }
    ShotVerdict v = spendFrom(h, &s, sameBullets);
    if (v != ShotAllowed) {
        refuseSpend(c, v, b.slot[s].weapon, "Shot");
        return false;
    }
    const WeaponSpec& w = weaponTable[b.slot[s].weapon];
    m.speed = (uint8_t)w.bulletSpeed;
    m.penetration = (uint8_t)w.penetration;
    m.life = bulletLife;
    m.power = (uint8_t)w.damage;
    encodeMessage(payload, m);
    return true;
}

bool bothShotguns(int a, int b) { return a == WeaponShotgun && b == WeaponShotgun; }

bool judgeShotgunBlast(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return humans[h].state != Dead;
    if (!stillActing(c, h, "ShotgunBlast")) return false;
    ShotgunBlastMessage m = decodeMessage<ShotgunBlastMessage>(payload, messageLength(ShotgunBlast));
    if (!placeHolds(c, h, m.x, m.y, m.z, eyeHeight, 0.0f, "ShotgunBlast")) return false;
    int s = heldSlotOf(h, WeaponShotgun);
    if (s < 0) {
        refuse(c, ClaimShotHand, KickDataParam, "ShotgunBlast from %s: %s in hand", sessionTable[c].name,
               weaponName(weaponBounds[h].slot[weaponBounds[h].inHand].weapon));
        return false;
    }
    ShotVerdict v = spendFrom(h, &s, bothShotguns);
    if (v != ShotAllowed) {
        refuseSpend(c, v, WeaponShotgun, "ShotgunBlast");
        return false;
    }
    return true;
}

int32_t grenadesInFlight(int32_t h) {
    int32_t n = 0;
    for (const Grenade& g : grenades)
        if (g.active != 0 && g.thrower == h) n++;
    return n;
}

bool bothGrenades(int a, int b) { return a == WeaponGrenade && b == WeaponGrenade; }

bool judgeGrenadeThrown(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return humans[h].state != Dead;
    if (!stillActing(c, h, "GrenadeThrown")) return false;
    GrenadeThrownMessage m = decodeMessage<GrenadeThrownMessage>(payload, messageLength(GrenadeThrown));
    if (!placeHolds(c, h, m.x, m.y, m.z, eyeHeight, 0.0f, "GrenadeThrown")) return false;
    int s = heldSlotOf(h, WeaponGrenade);
    const char* name = sessionTable[c].name;
    if (s < 0) {
        refuse(c, ClaimGrenadeHand, KickDataParam, "GrenadeThrown from %s: no grenade held", name);
        return false;
    }
    if (grenadesInFlight(h) >= liveGrenadeCap) {
        refuse(c, ClaimGrenadeMany, KickDataParam, "GrenadeThrown from %s: %d grenades in flight", name,
               (int)liveGrenadeCap);
        return false;
    }
    ShotVerdict v = spendFrom(h, &s, bothGrenades);
    if (v != ShotAllowed) {
        refuseSpend(c, v, WeaponGrenade, "GrenadeThrown");
        return false;
    }
    if (m.speed != throwSpeed || m.fuse != grenadeFuse || m.active != 1)
        refuse(c, ClaimGrenadeValues, KickDataParam, "GrenadeThrown from %s: speed %.2f fuse %d", name,
               (double)m.speed, m.fuse);
    m.speed = throwSpeed;
    m.fuse = grenadeFuse;
    m.active = 1;
    encodeMessage(payload, m);
    return true;
}

bool judgeWeaponDropped(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return true;
    WeaponDroppedMessage m = decodeMessage<WeaponDroppedMessage>(payload, messageLength(WeaponDropped));
    WeaponBound& b = weaponBounds[h];
    const char* name = sessionTable[c].name;
    int s = m.weapon != WeaponNone ? heldSlotOf(h, m.weapon) : -1;
    if (s < 0) {
        refuse(c, ClaimDropWeapon, KickDataParam, "WeaponDropped from %s: %s never held", name, weaponName(m.weapon));
        return false;
    }
    // Of two alike (a second one picked up), the one with more rounds.
    if (b.slot[1 - s].weapon != WeaponNone && sameWeapon(b.slot[1 - s].weapon, m.weapon) &&
        b.slot[1 - s].rounds > b.slot[s].rounds)
        s = 1 - s;
    // Whatever else it claims, the weapon has left the sender's hand.
    HeldWeaponBound& held = b.slot[s];
    HeldWeaponBound was = held;
    held = HeldWeaponBound{};
    b.inHand = (int8_t)s;
    // Alive, it throws the weapon in hand away (0.5 in front, into a wall it
    // faces as well: the item falls out of it); dying, it lets both fall.
    bool alive = humanAlive(humans[h]);
    if (!placeHolds(c, h, m.x, m.y, m.z, dropHeight, alive ? dropAhead : 0.0f, "WeaponDropped", false)) return false;
    bool speeds = alive ? fabsf(m.speed - 0.15f) <= wireSpeedStep && fabsf(m.velY) <= wireSpeedStep
                        : m.speed >= 0.03f - wireSpeedStep && m.speed <= 0.12f + wireSpeedStep &&
                              m.velY >= -wireSpeedStep && m.velY <= 0.19f + wireSpeedStep;
    if (!speeds) {
        refuse(c, ClaimDropSpeed, KickDataParam, "WeaponDropped from %s: speed %.2f up %.2f", name, (double)m.speed,
               (double)m.velY);
        return false;
    }
    SenderClaims& r = senders[c];
    uint32_t now = clockMs();
    r.dropTokens += (float)(now - r.dropAt) / (float)dropEveryMs;
    if (r.dropTokens > (float)dropBurst) r.dropTokens = (float)dropBurst;
    r.dropAt = now;
    if (r.dropTokens < 1.0f) {
        refuse(c, ClaimDropRate, KickDataParam, "WeaponDropped from %s: more than %d weapons a minute", name,
               60000 / dropEveryMs);
        return false;
    }
    r.dropTokens -= 1.0f;
    // The rounds: never more than the host granted and a magazine.
    int left = was.rounds > 0 ? was.rounds : 0;
    int magazine = m.magazine;
    int full = weaponTable[was.weapon].magazineSize;
    if (magazine > full) magazine = full;
    if (magazine > left) magazine = left;
    int reserve = m.reserve;
    if (reserve > left - magazine) reserve = left - magazine;
    if (magazine != m.magazine || reserve != m.reserve) {
        // Said, but not held against the sender: which of its slots the
        // client had in hand when a pick-up reached it is not always known.
        sayOnce(c, ClaimDropRounds, "WeaponDropped from %s: %d and %d rounds of %s (%d left)", name, m.magazine,
                m.reserve, weaponName(was.weapon), left);
        stampField<&WeaponDroppedMessage::magazine>(payload, magazine);
        stampField<&WeaponDroppedMessage::reserve>(payload, reserve);
    }
    return true;
}

bool judgeWeaponInHand(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return true;
    WeaponInHandMessage m = decodeMessage<WeaponInHandMessage>(payload, messageLength(WeaponInHand));
    WeaponBound& b = weaponBounds[h];
    if (m.weapon == WeaponNone) {
        // An empty hand: after a drop or the last grenade, a change to an
        // empty slot, or at a death. Only what it held is lost.
        int s = b.slot[b.inHand].weapon == WeaponNone ? b.inHand : -1;
        if (s < 0 && b.slot[1 - b.inHand].weapon == WeaponNone) s = 1 - b.inHand;
        if (s < 0) {
            s = b.inHand;
            b.slot[s] = HeldWeaponBound{};
        }
        b.inHand = (int8_t)s;
        return true;
    }
    if (!humanAlive(humans[h])) return false;
    int s = heldSlotOf(h, m.weapon);
    if (s < 0) {
        refuse(c, ClaimInHand, KickDataParam, "WeaponInHand from %s: %s never held", sessionTable[c].name,
               weaponName(m.weapon));
        return false;
    }
    b.inHand = (int8_t)s;
    return true;
}

bool judgePlayerState(int32_t c, int32_t h, uint8_t* payload) {
    if (!bounded(h)) return true;
    MovementBound& mb = movementBounds[h];
    if (!humanAlive(humans[h])) {
        // A body lying down reports nothing anyone needs; what its client
        // still reports widens where it may let its weapons fall.
        if (mb.pending < 20) mb.pending += 1;
        return false;
    }
    PlayerStateMessage m = decodeMessage<PlayerStateMessage>(payload, messageLength(PlayerState));
    float figure = 0;
    MoveVerdict v = judgeReport(h, m.x, m.y, m.z, &figure);
    const char* name = sessionTable[c].name;
    switch (v) {
    case MoveAllowed:
        return true;
    case MoveTooFar:
        refuse(c, ClaimMoveFar, KickSpeed, "PlayerState from %s: %.2f units in %d reports (%.2f allowed)", name,
               (double)figure, (int)mb.pending, (double)(reportReach * (float)mb.pending));
        break;
    case MoveTooHigh:
        refuse(c, ClaimMoveHigh, KickSpeed, "PlayerState from %s: %.2f above the ground", name, (double)figure);
        break;
    case MoveHovering:
        refuse(c, ClaimMoveHover, KickSpeed, "PlayerState from %s: staying %.2f up in the air", name, (double)figure);
        break;
    case MoveInBlock:
        refuse(c, ClaimMoveInBlock, KickSpeed, "PlayerState from %s: inside a block at %.2f %.2f %.2f", name,
               (double)m.x, (double)m.y, (double)m.z);
        break;
    case MoveUnderFloor:
        refuse(c, ClaimMoveUnderFloor, KickSpeed, "PlayerState from %s: %.2f under the floor", name, (double)figure);
        break;
    }
    return false;
}

// The text a sender's chat line must begin with: its name as the host
// knows it, in brackets for team chat.
int32_t namePrefix(int32_t c, uint8_t kind, char* out, int32_t room) {
    return snprintf(out, (size_t)room, kind == TeamChat ? "(%s:" : "%s:", sessionTable[c].name);
}

bool judgeChat(int32_t c, uint8_t kind, uint8_t* payload, int32_t* length) {
    SenderClaims& r = senders[c];
    uint32_t now = clockMs();
    r.chatTokens += (float)(now - r.chatAt) / (float)chatLineMs;
    if (r.chatTokens > (float)chatBurst) r.chatTokens = (float)chatBurst;
    r.chatAt = now;
    if (r.chatTokens < 1.0f) {
        // Told at most once a second, or the telling floods it too.
        if (!r.told || now - r.toldAt >= (uint32_t)chatLineMs) {
            sendNotice(c, "you are sending too fast", colourWhite);
            r.told = 1;
            r.toldAt = now;
        }
        return false;
    }
    r.chatTokens -= 1.0f;
    char text[relayedChatMax];
    int32_t n = *length < relayedChatMax ? *length : relayedChatMax;
    memcpy(text, payload, (size_t)(n > 0 ? n : 0));
    text[n > 0 ? n - 1 : 0] = 0;
    text[relayedChatMax - 1] = 0;
    char prefix[32];
    int32_t p = namePrefix(c, kind, prefix, sizeof prefix);
    if (strncmp(text, prefix, (size_t)p) != 0) {
        // Said as somebody else, or as nobody: the sender's own name goes
        // before all of it, so whoever reads it sees who said it.
        char fixed[relayedChatMax + 32];
        snprintf(fixed, sizeof fixed, "%s%s", prefix, text);
        refuse(c, ClaimChatName, KickShh, "%s from %s: \"%.40s\"", kind == TeamChat ? "TeamChat" : "Chat",
               sessionTable[c].name, text);
        fixed[relayedChatMax - 1] = 0;
        memcpy(text, fixed, relayedChatMax);
    }
    *length = encodeChat(payload, text);
    return true;
}

}  // namespace

void connectClaimChecks() {
    hostClaimHooks = HostClaimHooks{judgeShot,         judgeShotgunBlast, judgeGrenadeThrown, judgeWeaponDropped,
                                    judgeWeaponInHand, judgePlayerState,  judgeChat,          forgetClaims};
}

void boundSeatedHumans() {
    clearWeaponBounds();
    clearMovementBounds();
    memset(deathSeen, 0, sizeof deathSeen);
    for (SenderClaims& s : senders) s.said = 0;
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        int32_t h = entryHuman(i);
        if (h < 0 || humans[h].controller != i || humans[h].state == Empty) continue;
        takeWeaponBounds(h);
        takeMovementBounds(h);
    }
}

void forgetClaims(int32_t c) {
    if (c < 0 || c >= connectionSlotCount) return;
    SenderClaims& s = senders[c];
    s = SenderClaims{};
    s.chatTokens = (float)chatBurst;
    s.dropTokens = (float)dropBurst;
    s.chatAt = s.dropAt = clockMs();
}

void noteHostDeath(int32_t h) {
    if (!validHumanSlot(h)) return;
    deathAt[h] = clockMs();
    deathSeen[h] = 1;
}
