#include "replay/match_snapshot.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/units.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/protocol.h"
#include "net/session.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"

namespace {

// Little-endian fields one after the other, never past the room.
struct Writer {
    uint8_t* out;
    int32_t room;
    int32_t at = 0;
    bool ok = true;
    void bytes(const void* p, int32_t n) {
        if (at + n > room) {
            ok = false;
            return;
        }
        memcpy(out + at, p, (size_t)n);
        at += n;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void i8(int8_t v) { bytes(&v, 1); }
    void i16(int16_t v) {
        uint8_t b[2] = {(uint8_t)v, (uint8_t)((uint16_t)v >> 8)};
        bytes(b, 2);
    }
    void i32(int32_t v) {
        uint32_t u = (uint32_t)v;
        uint8_t b[4] = {(uint8_t)u, (uint8_t)(u >> 8), (uint8_t)(u >> 16), (uint8_t)(u >> 24)};
        bytes(b, 4);
    }
    void f32(float v) {
        uint32_t u;
        memcpy(&u, &v, 4);
        i32((int32_t)u);
    }
};

struct Reader {
    const uint8_t* in;
    int32_t length;
    int32_t at = 0;
    bool ok = true;
    bool take(void* p, int32_t n) {
        if (!ok || at + n > length) {
            ok = false;
            memset(p, 0, (size_t)n);
            return false;
        }
        memcpy(p, in + at, (size_t)n);
        at += n;
        return true;
    }
    uint8_t u8() {
        uint8_t v;
        take(&v, 1);
        return v;
    }
    int8_t i8() { return (int8_t)u8(); }
    int16_t i16() {
        uint8_t b[2];
        take(b, 2);
        return (int16_t)(b[0] | b[1] << 8);
    }
    int32_t i32() {
        uint8_t b[4];
        take(b, 4);
        return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
    }
    // A position or an angle: finite and within the world's reach.
    float f32() {
        uint32_t u = (uint32_t)i32();
        float v;
        memcpy(&v, &u, 4);
        if (!std::isfinite(v) || fabsf(v) > 100000.0f) ok = false;
        return v;
    }
};

// The record count a snapshot payload starts with: -1 unless it is at most
// `most` and the payload holds exactly that many records of recordBytes.
int32_t snapshotCount(Reader& r, int32_t length, int32_t most, int32_t recordBytes) {
    int32_t count = r.u8();
    if (!r.ok || count > most || length != 1 + count * recordBytes) return -1;
    return count;
}

constexpr int32_t humanRecordBytes = 1 + 1 + 1 + 1 + 1 + 2 + 2 + 2 + 2 + 1 + 1 + 4 * 7 + 1;

void writeHuman(Writer& w, int32_t slot, const Human& h) {
    w.u8((uint8_t)slot);
    w.u8(h.state);
    w.u8(h.team);
    w.i8(h.character);
    w.i8(h.activeSlot);
    w.i16(h.health);
    w.i8(h.weapon[0]);
    w.i8(h.weapon[1]);
    w.u8(h.magazine[0]);
    w.u8(h.magazine[1]);
    w.u8(h.reserve[0]);
    w.u8(h.reserve[1]);
    w.u8(h.animKind);
    w.u8(h.stateTimer);
    w.f32(h.x);
    w.f32(h.y);
    w.f32(h.z);
    w.f32(h.yaw);
    w.f32(h.pitch);
    w.f32(h.bodyYaw);
    w.f32(h.deathTilt);
    w.i8((int8_t)(h.controller >= 0 && h.controller < 128 ? h.controller : -1));
}

bool applyHumans(const uint8_t* payload, int32_t length) {
    Reader r{payload, length};
    int32_t count = snapshotCount(r, length, humanCount, humanRecordBytes);
    if (count < 0) return false;
    Human read[humanCount];
    int32_t slots[humanCount];
    for (int32_t i = 0; i < count; i++) {
        Human h = humans[0];
        int32_t slot = r.u8();
        h.state = (HumanState)r.u8();
        h.team = r.u8();
        h.character = r.i8();
        h.activeSlot = r.i8();
        h.health = r.i16();
        h.weapon[0] = r.i8();
        h.weapon[1] = r.i8();
        h.magazine[0] = r.u8();
        h.magazine[1] = r.u8();
        h.reserve[0] = r.u8();
        h.reserve[1] = r.u8();
        h.animKind = r.u8();
        h.stateTimer = r.u8();
        h.x = r.f32();
        h.y = r.f32();
        h.z = r.f32();
        h.yaw = r.f32();
        h.pitch = r.f32();
        h.bodyYaw = r.f32();
        h.deathTilt = r.f32();
        h.controller = r.i8();
        bool sane = r.ok && validHumanSlot(slot) && h.state <= Changing && h.team <= 1 &&
                    validCharacter(h.character) && (h.activeSlot == 0 || h.activeSlot == 1) &&
                    validWeapon(h.weapon[0]) && validWeapon(h.weapon[1]) && h.animKind <= 2 &&
                    h.controller >= -1 && h.controller < 12;
        if (!sane) return false;
        read[i] = h;
        slots[i] = slot;
    }
    // Everything checked: now the table changes, field by field, so that what
    // the mission start set up for the slot (its animation, its counters) stays.
    for (int32_t i = 0; i < count; i++) {
        Human& h = humans[slots[i]];
        const Human& s = read[i];
        h.state = s.state;
        h.team = s.team;
        h.character = s.character;
        h.activeSlot = s.activeSlot;
        h.health = s.health;
        memcpy(h.weapon, s.weapon, sizeof h.weapon);
        memcpy(h.magazine, s.magazine, sizeof h.magazine);
        memcpy(h.reserve, s.reserve, sizeof h.reserve);
        h.animKind = s.animKind;
        h.stateTimer = s.stateTimer;
        h.x = s.x;
        h.y = s.y;
        h.z = s.z;
        h.yaw = s.yaw;
        h.pitch = s.pitch;
        h.bodyYaw = s.bodyYaw;
        h.deathTilt = s.deathTilt;
        h.controller = s.controller;
        h.velX = h.velY = h.velZ = 0;
        h.input = 0;
    }
    // The other players' humans are moved toward their targets: from here.
    setTargetsFromHumans();
    return true;
}

constexpr int32_t groundRecordBytes = 1 + 1 + 1 + 1 + 1 + 4 * 7 + 4;

bool applyGroundWeapons(const uint8_t* payload, int32_t length) {
    Reader r{payload, length};
    int32_t count = snapshotCount(r, length, groundWeaponCount, groundRecordBytes);
    if (count < 0) return false;
    GroundWeapon read[groundWeaponCount];
    for (int32_t i = 0; i < count; i++) {
        GroundWeapon g{};
        int32_t slot = r.u8();
        g.weapon = r.i8();
        g.magazine = r.u8();
        g.spare = r.u8();
        g.falling = r.u8();
        g.x = r.f32();
        g.y = r.f32();
        g.z = r.f32();
        g.yaw = r.f32();
        g.velX = r.f32();
        g.velY = r.f32();
        g.velZ = r.f32();
        g.identifier = r.i32();
        if (!r.ok || slot != i || g.weapon <= WeaponNone || !validWeapon(g.weapon) || g.falling > 1) return false;
        read[i] = g;
    }
    // The table as the host had it: the mission start's weapons that were
    // picked up since are gone, and those dropped since are there.
    for (int32_t i = 0; i < groundWeaponCount; i++) groundWeapons[i] = GroundWeapon{};
    for (int32_t i = 0; i < count; i++) groundWeapons[i] = read[i];
    return true;
}

constexpr int32_t articleRecordBytes = 1 + 1 + 1 + 4 * 5 + 5;

bool applyArticles(const uint8_t* payload, int32_t length) {
    Reader r{payload, length};
    int32_t count = snapshotCount(r, length, articleCount, articleRecordBytes);
    if (count < 0) return false;
    Article read[articleCount];
    int32_t slots[articleCount];
    for (int32_t i = 0; i < count; i++) {
        Article a{};
        int32_t slot = r.u8();
        a.type = r.i8();
        a.health = r.i8();
        a.x = r.f32();
        a.y = r.f32();
        a.z = r.f32();
        a.tumble = r.f32();
        a.yaw = r.f32();
        a.fallX = r.i8();
        a.fallY = r.i8();
        a.fallZ = r.i8();
        a.tumbleSpeed = r.i8();
        a.yawSpeed = r.i8();
        if (!r.ok || slot >= articleCount || a.type < 0 || a.type >= articleTypeCount) return false;
        read[i] = a;
        slots[i] = slot;
    }
    for (int32_t i = 0; i < count; i++) articles[slots[i]] = read[i];
    return true;
}

}  // namespace

int32_t encodeHumansSnapshot(uint8_t* out, int32_t room) {
    Writer w{out, room};
    int32_t count = 0;
    for (int32_t i = 0; i < humanCount; i++) count += humans[i].state != Empty;
    w.u8((uint8_t)count);
    for (int32_t i = 0; i < humanCount; i++)
        if (humans[i].state != Empty) writeHuman(w, i, humans[i]);
    return w.ok ? w.at : 0;
}

int32_t encodeGroundWeaponsSnapshot(uint8_t* out, int32_t room) {
    Writer w{out, room};
    // Lying weapons in slot order, packed: the client's table keeps no gaps
    // that mean anything, only the weapons and their identifiers.
    int32_t count = 0;
    for (const GroundWeapon& g : groundWeapons) count += g.weapon > WeaponNone && validWeapon(g.weapon);
    w.u8((uint8_t)count);
    int32_t slot = 0;
    for (const GroundWeapon& g : groundWeapons) {
        if (!(g.weapon > WeaponNone && validWeapon(g.weapon))) continue;
        w.u8((uint8_t)slot++);
        w.i8(g.weapon);
        w.u8(g.magazine);
        w.u8(g.spare);
        w.u8(g.falling ? 1 : 0);
        w.f32(g.x);
        w.f32(g.y);
        w.f32(g.z);
        w.f32(g.yaw);
        w.f32(g.velX);
        w.f32(g.velY);
        w.f32(g.velZ);
        w.i32(g.identifier);
    }
    return w.ok ? w.at : 0;
}

int32_t encodeArticlesSnapshot(uint8_t* out, int32_t room) {
    Writer w{out, room};
    int32_t count = 0;
    for (const Article& a : articles) count += a.health != 0;
    w.u8((uint8_t)count);
    for (int32_t i = 0; i < articleCount; i++) {
        const Article& a = articles[i];
        if (a.health == 0) continue;
        w.u8((uint8_t)i);
        w.i8(a.type);
        w.i8(a.health);
        w.f32(a.x);
        w.f32(a.y);
        w.f32(a.z);
        w.f32(a.tumble);
        w.f32(a.yaw);
        w.i8(a.fallX);
        w.i8(a.fallY);
        w.i8(a.fallZ);
        w.i8(a.tumbleSpeed);
        w.i8(a.yawSpeed);
    }
    return w.ok ? w.at : 0;
}

bool applySnapshotRecord(uint8_t kind, const uint8_t* payload, int32_t length) {
    // A snapshot belongs to a match: without its mission start it means nothing.
    if (gameState != Playing) return false;
    switch (kind) {
    case ReplayHumans: return applyHumans(payload, length);
    case ReplayGroundWeapons: return applyGroundWeapons(payload, length);
    case ReplayArticles: return applyArticles(payload, length);
    default: return false;
    }
}

void recordMatchSnapshot() {
    if (replayMode != ReplayRecording || gameState != Playing || !validMission(currentMission)) return;
    recordSessionTable();
    static uint8_t out[replayMaxPayload];
    int32_t n = encodeMissionStart(out, currentMission);
    recordMessage(out, n, MissionStart);
    // The clock, in the host's own words, so that the viewer's runs from here.
    char text[64];
    formatLimitsNotice(text, sizeof text, maxPlayers.load(), timeLimitSeconds());
    n = encodeNotice(out, text, colourWhite);
    recordMessage(out, n, Notice);
    formatRemainingNotice(text, sizeof text, remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0);
    n = encodeNotice(out, text, colourWhite);
    recordMessage(out, n, Notice);
    n = encodeHumansSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayHumans);
    n = encodeGroundWeaponsSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayGroundWeapons);
    n = encodeArticlesSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayArticles);
}
