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
#include "net/session_table.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"

namespace {

// A member copied between a snapshot row and the table's record as it is:
// a number as the other's type, an array element by element.
template <typename To, typename From>
void copyMember(To& to, const From& from) {
    to = static_cast<To>(from);
}
template <typename To, typename From, size_t count>
void copyMember(To (&to)[count], const From (&from)[count]) {
    for (size_t i = 0; i < count; i++) to[i] = static_cast<To>(from[i]);
}

// mirrorIntoRow(row, table) and mirrorIntoTable(table, row): the MIRROR
// fields of each snapshot row (replay/replay_list.h), one way and the other.
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length)
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define MIRROR(type, member, wire, offset, low, high) copyMember(row.member, table.member);
#define MIRROR_ROW(type, member, dims, wire, offset, low, high) copyMember(row.member, table.member);
#define END }
#define RECORD(Name)                                               \
    template <typename Table>                                      \
    void mirrorIntoRow(Name& row, const Table& table) {
#include "replay/replay_list.h"
#undef RECORD
#undef MIRROR
#undef MIRROR_ROW
#define MIRROR(type, member, wire, offset, low, high) copyMember(table.member, row.member);
#define MIRROR_ROW(type, member, dims, wire, offset, low, high) copyMember(table.member, row.member);
#define RECORD(Name)                                               \
    template <typename Table>                                      \
    void mirrorIntoTable(Table& table, const Name& row) {
#include "replay/replay_list.h"
#include "common/message_list_done.h"
#undef MIRROR
#undef MIRROR_ROW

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

// The rows of a snapshot payload, into `rows`: their count, or -1 unless the
// count is at most the room of `rows`, the payload holds exactly that many
// rows, every float of them is a number within the world's reach, and
// sane(row, i) holds for each. Nothing outside `rows` changes.
template <typename Record, size_t most>
int32_t readSnapshotRows(const uint8_t* payload, int32_t length, Record (&rows)[most],
                         bool (*sane)(const Record& row, int32_t i)) {
    constexpr int32_t rowLength = RecordDescription<Record>::length;
    if (!payload || length < 1) return -1;
    int32_t count = payload[0];
    if (count > (int32_t)most || length != 1 + count * rowLength) return -1;
    for (int32_t i = 0; i < count; i++) {
        rows[i] = decodeRecord<Record>(payload + 1 + i * rowLength, rowLength);
        if (!fieldsWithinRange(RecordDescription<Record>::layout, &rows[i]) || !sane(rows[i], i)) return -1;
    }
    return count;
}

// The row of a table's record in that slot, its mirrored fields filled.
template <typename Row, typename Table>
Row snapshotRow(int32_t slot, const Table& table) {
    Row row{};
    row.slot = (uint8_t)slot;
    mirrorIntoRow(row, table);
    return row;
}

HumanSnapshot humanSnapshot(int32_t slot, const Human& h) {
    HumanSnapshot s = snapshotRow<HumanSnapshot>(slot, h);
    s.controller = (int8_t)(h.controller >= 0 && h.controller < 128 ? h.controller : -1);
    return s;
}

bool saneHuman(const HumanSnapshot& s, int32_t) {
    return validHumanSlot(s.slot) && s.state <= Changing && s.team <= 1 && validCharacter(s.character) &&
           (s.activeSlot == 0 || s.activeSlot == 1) && validWeapon(s.weapon[0]) && validWeapon(s.weapon[1]) &&
           s.animKind <= 2 && s.controller >= -1 && s.controller < 12;
}

bool applyHumans(const uint8_t* payload, int32_t length) {
    HumanSnapshot read[humanCount];
    int32_t count = readSnapshotRows(payload, length, read, saneHuman);
    if (count < 0) return false;
    // Everything checked: now the table changes, field by field, so that what
    // the mission start set up for the slot (its animation, its counters) stays.
    for (int32_t i = 0; i < count; i++) {
        const HumanSnapshot& s = read[i];
        Human& h = humans[s.slot];
        mirrorIntoTable(h, s);
        h.controller = s.controller;
        h.velX = h.velY = h.velZ = 0;
        h.input = 0;
    }
    // The other players' humans are moved toward their targets: from here.
    setTargetsFromHumans();
    return true;
}

GroundWeaponSnapshot groundWeaponSnapshot(int32_t slot, const GroundWeapon& g) {
    GroundWeaponSnapshot s = snapshotRow<GroundWeaponSnapshot>(slot, g);
    s.falling = g.falling ? 1 : 0;
    return s;
}

// Packed in slot order: row i is slot i.
bool saneGroundWeapon(const GroundWeaponSnapshot& s, int32_t i) {
    return s.slot == i && s.weapon > WeaponNone && validWeapon(s.weapon) && s.falling <= 1;
}

bool applyGroundWeapons(const uint8_t* payload, int32_t length) {
    GroundWeaponSnapshot read[groundWeaponCount];
    int32_t count = readSnapshotRows(payload, length, read, saneGroundWeapon);
    if (count < 0) return false;
    // The table as the host had it: the mission start's weapons that were
    // picked up since are gone, and those dropped since are there.
    for (int32_t i = 0; i < groundWeaponCount; i++) groundWeapons[i] = GroundWeapon{};
    for (int32_t i = 0; i < count; i++) {
        mirrorIntoTable(groundWeapons[i], read[i]);
        groundWeapons[i].falling = read[i].falling;
    }
    return true;
}

bool saneArticle(const ArticleSnapshot& s, int32_t) {
    return s.slot < articleCount && s.type >= 0 && s.type < articleTypeCount;
}

bool applyArticles(const uint8_t* payload, int32_t length) {
    ArticleSnapshot read[articleCount];
    int32_t count = readSnapshotRows(payload, length, read, saneArticle);
    if (count < 0) return false;
    // The table as the host had it: an article broken since the mission
    // start is gone, its slot free. How one breaks was drawn by this
    // machine's mission start, as a playback going on would have it: an
    // article of the same kind in its slot keeps that.
    Article drawn[articleCount];
    memcpy(drawn, articles, sizeof drawn);
    for (Article& a : articles) a = Article{};
    for (int32_t i = 0; i < count; i++) {
        const ArticleSnapshot& s = read[i];
        Article& a = articles[s.slot];
        mirrorIntoTable(a, s);
        const Article& own = drawn[s.slot];
        if (own.health != 0 && own.type == a.type) {
            a.tumbleSpeed = own.tumbleSpeed;
            a.yawSpeed = own.yawSpeed;
            a.fallX = own.fallX;
            a.fallY = own.fallY;
            a.fallZ = own.fallZ;
        }
    }
    return true;
}

bool saneTarget(const TargetSnapshot& s, int32_t) { return s.entry < sessionCount; }

int32_t encodeTargetsSnapshot(uint8_t* out, int32_t room) {
    SnapshotWriter w{out, room};
    int32_t count = 0;
    for (int32_t i = 0; i < sessionCount; i++) count += sessionTable[i].active != 0;
    w.count(count);
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        TargetSnapshot row{};
        row.entry = (uint8_t)i;
        mirrorIntoRow(row, movementTargets[i]);
        w.row(row);
    }
    return w.written();
}

bool applyTargets(const uint8_t* payload, int32_t length) {
    TargetSnapshot read[sessionCount];
    int32_t count = readSnapshotRows(payload, length, read, saneTarget);
    if (count < 0) return false;
    for (int32_t i = 0; i < count; i++) mirrorIntoTable(movementTargets[read[i].entry], read[i]);
    return true;
}

// The session table a checkpoint recorded: as many whole entries as the
// host had players, the seats of the humans rebuilt from it.
bool applyCheckpointTable(const uint8_t* payload, int32_t length) {
    if (!payload || length < sessionEntryLength || length > sessionTableLength || length % sessionEntryLength != 0)
        return false;
    decodeSessionEntries(payload, length, sessionTable);
    rebuildControllers();
    for (int32_t h = 0; h < humanCount; h++)
        if (humans[h].controller == -1) humans[h].state = Empty;
    setTargetsFromHumans();
    return true;
}

bool applyCheckpointHeader(const uint8_t* payload, int32_t length) {
    if (!payload || length != RecordDescription<CheckpointHeader>::length) return false;
    CheckpointHeader header = decodeRecord<CheckpointHeader>(payload, length);
    if (!validMission(header.mission) || header.remainingTicks < 0) return false;
    startClientMatch(header.mission);
    shownRemainingTicks = header.remainingTicks;
    return true;
}

uint32_t lastCheckpointAt = 0;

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
        if (articles[i].health != 0) w.row(snapshotRow<ArticleSnapshot>(i, articles[i]));
    return w.written();
}

// False means the record was refused or its kind is unknown. The player ignores the result and
// goes on with the next record.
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

bool applyCheckpointRecord(uint8_t kind, const uint8_t* payload, int32_t length) {
    if (kind == ReplayCheckpoint) return applyCheckpointHeader(payload, length);
    if (gameState != Playing) return false;
    switch (kind) {
    case ReplayCheckpointTable: return applyCheckpointTable(payload, length);
    case ReplayCheckpointTargets: return applyTargets(payload, length);
    case ReplayCheckpointHumans: return applyHumans(payload, length);
    case ReplayCheckpointGroundWeapons: return applyGroundWeapons(payload, length);
    case ReplayCheckpointArticles: return applyArticles(payload, length);
    default: return false;
    }
}

void recordCheckpointWhenDue() {
    if (replayMode != ReplayRecording) return;
    uint32_t now = clockMs();
    // The first one comes a few seconds into each match: its start is
    // where a playback begins it anyway.
    if (gameState != Playing || !validMission(currentMission)) {
        lastCheckpointAt = now;
        return;
    }
    if (now - lastCheckpointAt < replayCheckpointMs) return;
    lastCheckpointAt = now;
    static uint8_t out[replayMaxPayload];
    int32_t n = encodeRecord(out, CheckpointHeader{.mission = currentMission, .remainingTicks = remainingTicks});
    recordMessage(out, n, ReplayCheckpoint);
    encodeSessionTable(out, sessionTable);
    int32_t players = maxPlayers.load();
    players = players < 1 ? 1 : (players > sessionCount ? sessionCount : players);
    recordMessage(out, players * sessionEntryLength, ReplayCheckpointTable);
    const struct {
        int32_t (*encode)(uint8_t*, int32_t);
        uint8_t kind;
    } tables[] = {{encodeHumansSnapshot, ReplayCheckpointHumans},
                  {encodeGroundWeaponsSnapshot, ReplayCheckpointGroundWeapons},
                  {encodeArticlesSnapshot, ReplayCheckpointArticles},
                  // Last: the humans' record sets the targets from the bodies.
                  {encodeTargetsSnapshot, ReplayCheckpointTargets}};
    for (const auto& t : tables) {
        n = t.encode(out, replayMaxPayload);
        if (n > 0) recordMessage(out, n, t.kind);
    }
}

void restartCheckpointClock() { lastCheckpointAt = clockMs(); }
