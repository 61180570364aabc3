// Every field of every kind where the protocol's byte layout puts it,
// written out here from the layout tables of the protocol, not from the
// description: a field moved, widened or left out there fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol.h"

namespace {

// Holds a hand-written table of message kinds, with direction, length and fields, and compares the
// protocol code's own description with it in both directions. The first test walks the table and
// checks each row against the facts and the layout reported for that kind. The second walks the
// 256 possible kind bytes and checks that the described ones and the rows match one to one.
// Layouts are compared by field name, so the order of fields in a row doesn't matter. The expected
// numbers are literals, apart from the shared text limit, so a change to the description can't
// silently change them too.
struct WireField {
    const char* name;
    int32_t offset;
    int32_t width;  // bytes
};

// An empty field list means that a layout found for the kind must have no fields. If no layout is
// found, only the length and direction are checked.
struct WireKind {
    uint8_t kind;
    MessageDirection direction;
    int32_t length;
    std::vector<WireField> fields;
};

// The protocol's tables, kind by kind (Chat and TeamChat are a text of any
// length; SessionTable and Ping rows of SessionEntry; Pong, KeepAlive and
// MissionEnd empty).
const std::vector<WireKind>& wireKinds() {
    // Offsets are from the start of the message body, and bytes that no field covers show only as
    // gaps. In WeaponDropped, reserve ends at 11 but moveYaw starts at 12, and velY ends at 18 but
    // itemId starts at 20. Built once on the first call, the table lasts for the whole run, so
    // references to its rows stay valid.
    static const std::vector<WireKind> kinds = {
        {JoinRequest, ClientToHost, 58,
         {{"version", 0, 31}, {"name", 31, 21}, {"weaponChecksum", 52, 2}, {"envId", 54, 3}, {"checkByte", 57, 1}}},
        {Welcome, HostToClient, 8, {{"sessionIndex", 0, 4}, {"maxPlayers", 4, 4}}},
        {Notice, HostToClient, 104, {{"text", 0, 100}, {"colour", 100, 4}}},
        {SessionTable, HostToClient, 528, {}},
        {Chat, Relayed, maxTextLength, {{"text", 0, maxTextLength}}},
        {Ping, HostToClient, 528, {}},
        {Pong, ClientToHost, 0, {}},
        {KeepAlive, ClientToHost, 0, {}},
        {MissionStart, HostToClient, 4, {{"mission", 0, 4}}},
        {MissionEnd, HostToClient, 0, {}},
        {PlayerState, Relayed, 16,
         {{"x", 0, 2}, {"y", 2, 2}, {"z", 4, 2}, {"yaw", 6, 2}, {"pitch", 8, 2}, {"bodyYaw", 10, 2},
          {"animKind", 12, 1}, {"animStep", 13, 1}, {"steps", 14, 1}, {"sessionIndex", 15, 1}}},
        {FallDamage, ClientToHost, 4, {{"damage", 0, 4}}},
        {WeaponInHand, Relayed, 2, {{"weapon", 0, 1}, {"humanSlot", 1, 1}}},
        {WeaponDropped, Relayed, 24,
         {{"x", 0, 2}, {"y", 2, 2}, {"z", 4, 2}, {"yaw", 6, 2}, {"weapon", 8, 1}, {"magazine", 9, 1},
          {"reserve", 10, 1}, {"moveYaw", 12, 2}, {"speed", 14, 2}, {"velY", 16, 2}, {"itemId", 20, 4}}},
        {WeaponPickedUp, HostToClient, 8, {{"humanSlot", 0, 4}, {"itemId", 4, 4}}},
        {Shot, Relayed, 32,
         {{"x", 0, 4}, {"y", 4, 4}, {"z", 8, 4}, {"yaw", 12, 4}, {"pitch", 16, 4}, {"speed", 20, 1},
          {"penetration", 21, 1}, {"team", 22, 1}, {"life", 23, 1}, {"power", 24, 1}, {"shooter", 25, 1},
          {"bulletId", 28, 4}}},
        {HitReport, HostToClient, 16,
         {{"x", 0, 2}, {"y", 2, 2}, {"z", 4, 2}, {"damage", 6, 2}, {"bulletId", 8, 4}, {"victim", 12, 1},
          {"stops", 13, 1}}},
        {GrenadeThrown, Relayed, 32,
         {{"x", 0, 4}, {"y", 4, 4}, {"z", 8, 4}, {"yaw", 12, 4}, {"pitch", 16, 4}, {"speed", 20, 4},
          {"fuse", 24, 1}, {"active", 25, 1}, {"thrower", 26, 1}, {"grenadeId", 28, 4}}},
        {GrenadeBurst, HostToClient, 16, {{"x", 0, 4}, {"y", 4, 4}, {"z", 8, 4}, {"grenadeId", 12, 4}}},
        {Death, HostToClient, 4, {{"humanSlot", 0, 2}, {"hitDirection", 2, 2}}},
        {ArticleBroken, HostToClient, 4, {{"article", 0, 4}}},
        {PlayerLeft, HostToClient, 2, {{"humanSlot", 0, 2}}},
        {MapCheck, ClientToHost, 2, {{"checksum", 0, 2}}},
        {WeaponTableCheck, ClientToHost, 4, {{"seed", 0, 2}, {"checksum", 2, 2}}},
        {SelfCheckFailed, ClientToHost, 4, {{"reason", 0, 4}}},
        {TeamChat, Relayed, maxTextLength, {{"text", 0, maxTextLength}}},
        {TeamWish, ClientToHost, 4, {{"team", 0, 4}}},
        {EnvIdQuery, ClientToHost, 4, {{"sessionIndex", 0, 4}}},
        {ShotgunBlast, Relayed, 28,
         {{"x", 0, 4}, {"y", 4, 4}, {"z", 8, 4}, {"yaw", 12, 4}, {"pitch", 16, 4}, {"seed", 20, 4},
          {"shooter", 24, 1}}},
        {ModelExtents, ClientToHost, 744, {{"extents", 0, 744}}},
        {WallMarkMade, HostToClient, 24,
         {{"x", 0, 4}, {"y", 4, 4}, {"z", 8, 4}, {"dirX", 12, 4}, {"dirY", 16, 4}, {"dirZ", 20, 4}}},
        {DebugQuery, ClientToHost, 4, {}},
        {ServerInfoRequest, ClientToHost, 4, {{"stamp", 0, 4}}},
        {ServerInfo, HostToClient, 44, {{"stamp", 0, 4}, {"players", 4, 4}, {"maxPlayers", 8, 4}, {"mission", 12, 32}}},
    };
    return kinds;
}

// The nine fields run without a gap from 0 to 42 + 2 = 44 bytes, the filler being a named field
// here. Twelve such entries make the 528 bytes of SessionTable and Ping.
const std::vector<WireField> sessionEntryFields = {
    {"name", 0, 21},   {"unused", 21, 3}, {"ping", 24, 4},   {"active", 28, 4},   {"listColour", 32, 4},
    {"score", 36, 2},  {"kills", 38, 2},  {"deaths", 40, 2}, {"humanSlot", 42, 2},
};

// The layout's fields against the table's: the same names, in the same
// places, of the same widths, and no others.
void expectFieldsAsTabled(const MessageLayout& layout, const std::vector<WireField>& table) {
    // With equal counts and distinct names, finding each tabled name below also proves that the
    // layout has no extra field.
    EXPECT_EQ(layout.fieldCount, static_cast<int32_t>(table.size())) << layout.name;
    for (const WireField& w : table) {
        const FieldLayout* f = findField(layout, w.name);
        // This must stop the helper, as the next lines dereference the pointer. It returns from
        // the helper only, so the calling test goes on to its next check.
        ASSERT_NE(f, nullptr) << layout.name << "." << w.name;
        EXPECT_EQ(f->offset, w.offset) << layout.name << "." << w.name;
        EXPECT_EQ(fieldWireSize(*f), w.width) << layout.name << "." << w.name;
    }
}

// A kind without a row yields an empty field list, so comparing it with a layout that has fields
// fails on the count.
const WireKind& tabled(uint8_t kind) {
    for (const WireKind& w : wireKinds())
        if (w.kind == kind) return w;
    // Static because the function returns a reference, which must outlive the call.
    static const WireKind none{};
    return none;
}

TEST(WireOffsets, EveryFieldSitsWhereTheByteLayoutPutsIt) {
    for (const WireKind& k : wireKinds()) {
        MessageKindFacts facts = messageKindFacts(k.kind);
        // The cast makes a failure print the kind as a number; a uint8_t would be printed as a
        // character.
        EXPECT_EQ(facts.length, k.length) << int(k.kind);
        EXPECT_EQ(facts.direction, k.direction) << int(k.kind);
        // Kinds that give a null layout skip the field comparison here.
        if (const MessageLayout* fixed = messageLayout(k.kind)) {
            EXPECT_EQ(fixed->length, k.length);
            expectFieldsAsTabled(*fixed, k.fields);
        }
    }
    // The text kinds have their one field too, and a session entry its nine.
    expectFieldsAsTabled(RecordDescription<ChatMessage>::layout, tabled(Chat).fields);
    expectFieldsAsTabled(RecordDescription<TeamChatMessage>::layout, tabled(TeamChat).fields);
    EXPECT_EQ(sessionEntryLayout.length, 44);
    expectFieldsAsTabled(sessionEntryLayout, sessionEntryFields);
}

TEST(WireOffsets, EveryDescribedKindIsInTheTable) {
    int32_t described = 0;
    // The counter is wider than the kind byte: a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (int32_t k = 0; k < 256; k++) {
        if (!knownMessageKind(static_cast<uint8_t>(k))) continue;
        described++;
        bool tabled = false;
        for (const WireKind& w : wireKinds()) tabled |= w.kind == k;
        EXPECT_TRUE(tabled) << "kind " << k << " is described but has no row here";
    }
    // Each described kind has been looked up above, so equal totals also rule out a row for an
    // undescribed kind and a second row for the same kind.
    EXPECT_EQ(described, static_cast<int32_t>(wireKinds().size()));
}

}  // namespace
