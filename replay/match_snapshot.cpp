#include "replay/match_snapshot.h"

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

// A snapshot payload: a count byte, then that many rows of one record.
// Writes nothing past the room; ok is false when the rows do not fit.
struct SnapshotWriter {
    uint8_t* out;
    int32_t room;
    int32_t at = 0;
    bool ok = true;
    void count(int32_t rows) {
        if (room < 1) {
            ok = false;
            return;
        }
        out[0] = (uint8_t)rows;
        at = 1;
    }
    template <typename Record>
    void row(const Record& record) {
        constexpr int32_t length = RecordDescription<Record>::length;
        if (!ok || at + length > room) {
            ok = false;
            return;
        }
        at += encodeRecord(out + at, record);
    }
    int32_t written() const { return ok ? at : 0; }
};

// The row count a snapshot payload starts with: -1 unless it is at most
// `most` and the payload holds exactly that many rows.
template <typename Record>
int32_t snapshotCount(const uint8_t* payload, int32_t length, int32_t most) {
    if (!payload || length < 1) return -1;
    int32_t count = payload[0];
    if (count > most || length != 1 + count * RecordDescription<Record>::length) return -1;
    return count;
}

// Row i of a payload snapshotCount accepted; false when a float of it is
// not a number or out of the world's reach.
template <typename Record>
bool readSnapshotRow(const uint8_t* payload, int32_t i, Record& row) {
    constexpr int32_t length = RecordDescription<Record>::length;
    row = decodeRecord<Record>(payload + 1 + i * length, length);
    return fieldsWithinRange(RecordDescription<Record>::layout, &row);
}

HumanSnapshot humanSnapshot(int32_t slot, const Human& h) {
    HumanSnapshot s{};
    s.slot = (uint8_t)slot;
    s.state = h.state;
    s.team = h.team;
    s.character = h.character;
    s.activeSlot = h.activeSlot;
    s.health = h.health;
    memcpy(s.weapon, h.weapon, sizeof s.weapon);
    memcpy(s.magazine, h.magazine, sizeof s.magazine);
    memcpy(s.reserve, h.reserve, sizeof s.reserve);
    s.animKind = h.animKind;
    s.stateTimer = h.stateTimer;
    s.x = h.x;
    s.y = h.y;
    s.z = h.z;
    s.yaw = h.yaw;
    s.pitch = h.pitch;
    s.bodyYaw = h.bodyYaw;
    s.deathTilt = h.deathTilt;
    s.controller = (int8_t)(h.controller >= 0 && h.controller < 128 ? h.controller : -1);
    return s;
}

bool applyHumans(const uint8_t* payload, int32_t length) {
    int32_t count = snapshotCount<HumanSnapshot>(payload, length, humanCount);
    if (count < 0) return false;
    HumanSnapshot read[humanCount];
    for (int32_t i = 0; i < count; i++) {
        HumanSnapshot& s = read[i];
        bool sane = readSnapshotRow(payload, i, s) && validHumanSlot(s.slot) && s.state <= Changing &&
                    s.team <= 1 && validCharacter(s.character) && (s.activeSlot == 0 || s.activeSlot == 1) &&
                    validWeapon(s.weapon[0]) && validWeapon(s.weapon[1]) && s.animKind <= 2 &&
                    s.controller >= -1 && s.controller < 12;
        if (!sane) return false;
    }
    // Everything checked: now the table changes, field by field, so that what
    // the mission start set up for the slot (its animation, its counters) stays.
    for (int32_t i = 0; i < count; i++) {
        const HumanSnapshot& s = read[i];
        Human& h = humans[s.slot];
        h.state = (HumanState)s.state;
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

GroundWeaponSnapshot groundWeaponSnapshot(int32_t slot, const GroundWeapon& g) {
    return {.slot = (uint8_t)slot, .weapon = g.weapon, .magazine = g.magazine, .spare = g.spare,
            .falling = (uint8_t)(g.falling ? 1 : 0), .x = g.x, .y = g.y, .z = g.z, .yaw = g.yaw,
            .velX = g.velX, .velY = g.velY, .velZ = g.velZ, .identifier = g.identifier};
}

bool applyGroundWeapons(const uint8_t* payload, int32_t length) {
    int32_t count = snapshotCount<GroundWeaponSnapshot>(payload, length, groundWeaponCount);
    if (count < 0) return false;
    GroundWeapon read[groundWeaponCount];
    for (int32_t i = 0; i < count; i++) {
        GroundWeaponSnapshot s;
        if (!readSnapshotRow(payload, i, s) || s.slot != i || s.weapon <= WeaponNone || !validWeapon(s.weapon) ||
            s.falling > 1)
            return false;
        read[i] = GroundWeapon{.x = s.x, .y = s.y, .z = s.z, .yaw = s.yaw, .velX = s.velX, .velY = s.velY,
                               .velZ = s.velZ, .weapon = s.weapon, .magazine = s.magazine, .spare = s.spare,
                               .falling = s.falling, .identifier = s.identifier};
    }
    // The table as the host had it: the mission start's weapons that were
    // picked up since are gone, and those dropped since are there.
    for (int32_t i = 0; i < groundWeaponCount; i++) groundWeapons[i] = GroundWeapon{};
    for (int32_t i = 0; i < count; i++) groundWeapons[i] = read[i];
    return true;
}

ArticleSnapshot articleSnapshot(int32_t slot, const Article& a) {
    return {.slot = (uint8_t)slot, .type = a.type, .health = a.health, .x = a.x, .y = a.y, .z = a.z,
            .tumble = a.tumble, .yaw = a.yaw, .fallX = a.fallX, .fallY = a.fallY, .fallZ = a.fallZ,
            .tumbleSpeed = a.tumbleSpeed, .yawSpeed = a.yawSpeed};
}

bool applyArticles(const uint8_t* payload, int32_t length) {
    int32_t count = snapshotCount<ArticleSnapshot>(payload, length, articleCount);
    if (count < 0) return false;
    ArticleSnapshot read[articleCount];
    for (int32_t i = 0; i < count; i++) {
        ArticleSnapshot& s = read[i];
        if (!readSnapshotRow(payload, i, s) || s.slot >= articleCount || s.type < 0 || s.type >= articleTypeCount)
            return false;
    }
    for (int32_t i = 0; i < count; i++) {
        const ArticleSnapshot& s = read[i];
        articles[s.slot] = Article{.x = s.x, .y = s.y, .z = s.z, .tumble = s.tumble, .yaw = s.yaw,
                                   .fallX = s.fallX, .fallY = s.fallY, .fallZ = s.fallZ,
                                   .tumbleSpeed = s.tumbleSpeed, .yawSpeed = s.yawSpeed, .health = s.health,
                                   .type = s.type};
    }
    return true;
}

}  // namespace

int32_t encodeHumansSnapshot(uint8_t* out, int32_t room) {
    SnapshotWriter w{out, room};
    int32_t count = 0;
    for (int32_t i = 0; i < humanCount; i++) count += humans[i].state != Empty;
    w.count(count);
    for (int32_t i = 0; i < humanCount; i++)
        if (humans[i].state != Empty) w.row(humanSnapshot(i, humans[i]));
    return w.written();
}

int32_t encodeGroundWeaponsSnapshot(uint8_t* out, int32_t room) {
    SnapshotWriter w{out, room};
    // Lying weapons in slot order, packed: the client's table keeps no gaps
    // that mean anything, only the weapons and their identifiers.
    int32_t count = 0;
    for (const GroundWeapon& g : groundWeapons) count += g.weapon > WeaponNone && validWeapon(g.weapon);
    w.count(count);
    int32_t slot = 0;
    for (const GroundWeapon& g : groundWeapons)
        if (g.weapon > WeaponNone && validWeapon(g.weapon)) w.row(groundWeaponSnapshot(slot++, g));
    return w.written();
}

int32_t encodeArticlesSnapshot(uint8_t* out, int32_t room) {
    SnapshotWriter w{out, room};
    int32_t count = 0;
    for (const Article& a : articles) count += a.health != 0;
    w.count(count);
    for (int32_t i = 0; i < articleCount; i++)
        if (articles[i].health != 0) w.row(articleSnapshot(i, articles[i]));
    return w.written();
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
    int32_t n = encodeMessage(out, MissionStartMessage{.mission = currentMission});
    recordMessage(out, n, MissionStart);
    // The clock, in the host's own words, so that the viewer's runs from here.
    char text[64];
    formatLimitsNotice(text, sizeof text, maxPlayers.load(), timeLimitSeconds());
    n = encodeMessage(out, noticeMessage(text, colourWhite));
    recordMessage(out, n, Notice);
    formatRemainingNotice(text, sizeof text, remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0);
    n = encodeMessage(out, noticeMessage(text, colourWhite));
    recordMessage(out, n, Notice);
    n = encodeHumansSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayHumans);
    n = encodeGroundWeaponsSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayGroundWeapons);
    n = encodeArticlesSnapshot(out, replayMaxPayload);
    if (n > 0) recordMessage(out, n, ReplayArticles);
}
