/*
 * Packs and unpacks the seven-byte record header one byte at a time, low byte first, so the layout
 * does not depend on the machine's byte order or alignment. A kind byte can also be checked
 * against the list of known message kinds.
 */
#include "replay/replay_file.h"

#include <cstring>

#include "net/protocol.h"

ReplayState replayState;

RecordCheck readReplayRecord(const uint8_t* bytes, int32_t available, ReplayRecord* out) {
    if (available < replayRecordHeader) return RecordShort;
    out->time = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                (uint32_t)bytes[3] << 24;
    out->length = (int32_t)((uint32_t)bytes[4] | (uint32_t)bytes[5] << 8);
    out->kind = bytes[6];
    // Points into the caller's bytes without copying them, so the record is good only while that
    // buffer keeps its contents.
    out->payload = bytes + replayRecordHeader;
    // Tested before the second short check: a length such as 5000 means the data is no record, and
    // more bytes would not change that.
    if (out->length > replayMaxPayload) return RecordTooLong;
    if (available - replayRecordHeader < out->length) return RecordShort;
    return RecordWhole;
}

void writeReplayRecord(uint8_t* out, uint32_t time, int32_t length, uint8_t kind, const void* payload) {
    out[0] = (uint8_t)time;
    out[1] = (uint8_t)(time >> 8);
    out[2] = (uint8_t)(time >> 16);
    out[3] = (uint8_t)(time >> 24);
    out[4] = (uint8_t)length;
    out[5] = (uint8_t)(length >> 8);
    out[6] = kind;
    if (payload)
        memcpy(out + replayRecordHeader, payload, (size_t)length);
    else
        memset(out + replayRecordHeader, 0, (size_t)length);
}

bool knownMessageKind(uint8_t kind) {
    switch (kind) {
    case JoinRequest: case Welcome: case Notice: case SessionTable: case Chat: case Ping:
    case Pong: case KeepAlive: case MissionStart: case MissionEnd: case PlayerState:
    case FallDamage: case WeaponInHand: case WeaponDropped: case WeaponPickedUp: case Shot:
    case HitReport: case GrenadeThrown: case GrenadeBurst: case Death: case ArticleBroken:
    case PlayerLeft: case MapCheck: case WeaponTableCheck: case SelfCheckFailed: case TeamChat:
    case TeamWish: case EnvIdQuery: case ShotgunBlast: case ModelExtents: case WallMarkMade:
    case DebugQuery:
        return true;
    default:
        return false;
    }
}
