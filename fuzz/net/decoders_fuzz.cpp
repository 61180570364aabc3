// Every decoder on arbitrary payloads of arbitrary length: no read beyond the
// payload (address sanitizer), every text terminated inside its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/protocol.h"
#include "net/session_table.h"

static void mustFit(const char* text, size_t field) {
    if (strnlen(text, field) >= field) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the payload is caught.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* p = copy.empty() ? nullptr : copy.data();
    int32_t n = static_cast<int32_t>(size > 4096 ? 4096 : size);

    JoinRequestMessage join = decodeJoinRequest(p, n);
    mustFit(join.version, sizeof join.version);
    mustFit(join.name, sizeof join.name);
    NoticeMessage notice = decodeNotice(p, n);
    mustFit(notice.text, sizeof notice.text);
    ChatMessage chat = decodeChat(p, n);
    mustFit(chat.text, sizeof chat.text);

    static SessionEntry table[sessionCount];
    decodeSessionEntries(p, n, table);
    for (const SessionEntry& e : table) mustFit(e.name, sizeof e.name);

    volatile uint32_t sink = 0;  // unsigned: the sum may wrap
    sink += static_cast<uint32_t>(decodeWelcome(p, n).sessionIndex);
    sink += static_cast<uint32_t>(decodeMissionStart(p, n).mission);
    sink += static_cast<uint32_t>(static_cast<int32_t>(decodePlayerState(p, n).x));
    sink += static_cast<uint32_t>(decodeFallDamage(p, n).damage);
    sink += static_cast<uint32_t>(decodeWeaponInHand(p, n).weapon);
    sink += static_cast<uint32_t>(decodeWeaponDropped(p, n).itemId);
    sink += static_cast<uint32_t>(decodeWeaponPickedUp(p, n).itemId);
    sink += static_cast<uint32_t>(decodeShot(p, n).bulletId);
    sink += static_cast<uint32_t>(decodeHitReport(p, n).bulletId);
    sink += static_cast<uint32_t>(decodeGrenadeThrown(p, n).grenadeId);
    sink += static_cast<uint32_t>(decodeGrenadeBurst(p, n).grenadeId);
    sink += static_cast<uint32_t>(decodeDeath(p, n).humanSlot);
    sink += static_cast<uint32_t>(decodeArticleBroken(p, n).article);
    sink += static_cast<uint32_t>(decodePlayerLeft(p, n).humanSlot);
    sink += static_cast<uint32_t>(decodeMapCheck(p, n).checksum);
    sink += static_cast<uint32_t>(decodeWeaponTableCheck(p, n).seed);
    sink += static_cast<uint32_t>(decodeSelfCheckFailed(p, n).reason);
    sink += static_cast<uint32_t>(decodeTeamWish(p, n).team);
    sink += static_cast<uint32_t>(decodeEnvIdQuery(p, n).sessionIndex);
    sink += static_cast<uint32_t>(decodeShotgunBlast(p, n).seed);
    sink += static_cast<uint32_t>(static_cast<int32_t>(decodeModelExtents(p, n).extents[61][2] != 0));
    sink += static_cast<uint32_t>(static_cast<int32_t>(decodeWallMarkMade(p, n).dirZ != 0));
    (void)sink;
    return 0;
}
