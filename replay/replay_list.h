// The records of replay.dat, described once in the way of the messages
// (common/message_list.h says how a list reads): the header before each
// recorded payload, and the rows of the replay's own snapshot kinds
// (replay/match_snapshot.h). replay/replay_records.h makes the records and
// their layouts from it; sizes come from the offsets, never by hand.
// Included several times, so it has no include guard.
//
// The snapshot rows copy the world's tables as they stand: a MIRROR or
// MIRROR_ROW line is a field of the same name in the table's record
// (Human, GroundWeapon, Article), copied both ways as it is; a FIELD of a
// row is filled and read by hand. Their integers take any value of their
// type here, and the apply checks them against the tables. Their floats
// must lie within the world's reach.
#ifndef MIRROR
#define MIRROR(type, member, wire, offset, low, high) FIELD(type, member, wire, offset, low, high)
#define MIRROR_ROW(type, member, dims, wire, offset, low, high) ROW(type, member, dims, wire, offset, low, high)
#define KORVANE_MIRROR_AS_FIELD
#endif

RECORD(ReplayRecordHeader)
    FIELD(uint32_t,     time,             U32,   0,  0,           UINT32_MAX)  // milliseconds since the start of the recording
    FIELD(uint16_t,     length,           U16,   4,  0,           replayMaxPayload)  // payload bytes that follow
    FIELD(uint8_t,      kind,             U8,    6,  0,           255)  // a MessageKind or a ReplayOwnKind
END

RECORD(HumanSnapshot)  // a human slot in use
    FIELD(uint8_t,      slot,             U8,    0,  0,           255)
    MIRROR(uint8_t,     state,            U8,    1,  0,           255)
    MIRROR(uint8_t,     team,             U8,    2,  0,           255)
    MIRROR(int8_t,      character,        I8,    3,  INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      activeSlot,       I8,    4,  INT8_MIN,    INT8_MAX)
    MIRROR(int16_t,     health,           I16,   5,  INT16_MIN,   INT16_MAX)
    MIRROR_ROW(int8_t,  weapon,      [2], Bytes, 7,  0,           255)
    MIRROR_ROW(uint8_t, magazine,    [2], Bytes, 9,  0,           255)
    MIRROR_ROW(uint8_t, reserve,     [2], Bytes, 11, 0,           255)
    MIRROR(uint8_t,     animKind,         U8,    13, 0,           255)
    MIRROR(uint8_t,     stateTimer,       U8,    14, 0,           255)
    MIRROR(float,       x,                F32,   15, -worldReach, worldReach)
    MIRROR(float,       y,                F32,   19, -worldReach, worldReach)
    MIRROR(float,       z,                F32,   23, -worldReach, worldReach)
    MIRROR(float,       yaw,              F32,   27, -worldReach, worldReach)
    MIRROR(float,       pitch,            F32,   31, -worldReach, worldReach)
    MIRROR(float,       bodyYaw,          F32,   35, -worldReach, worldReach)
    MIRROR(float,       deathTilt,        F32,   39, -worldReach, worldReach)
    FIELD(int8_t,       controller,       I8,    43, INT8_MIN,    INT8_MAX)  // -1 for none
END

RECORD(GroundWeaponSnapshot)  // a weapon lying in the level
    FIELD(uint8_t,      slot,             U8,    0,  0,           255)
    MIRROR(int8_t,      weapon,           I8,    1,  INT8_MIN,    INT8_MAX)
    MIRROR(uint8_t,     magazine,         U8,    2,  0,           255)
    MIRROR(uint8_t,     spare,            U8,    3,  0,           255)
    FIELD(uint8_t,      falling,          U8,    4,  0,           255)
    MIRROR(float,       x,                F32,   5,  -worldReach, worldReach)
    MIRROR(float,       y,                F32,   9,  -worldReach, worldReach)
    MIRROR(float,       z,                F32,   13, -worldReach, worldReach)
    MIRROR(float,       yaw,              F32,   17, -worldReach, worldReach)
    MIRROR(float,       velX,             F32,   21, -worldReach, worldReach)
    MIRROR(float,       velY,             F32,   25, -worldReach, worldReach)
    MIRROR(float,       velZ,             F32,   29, -worldReach, worldReach)
    MIRROR(int32_t,     identifier,       I32,   33, INT32_MIN,   INT32_MAX)
END

RECORD(ArticleSnapshot)  // an article that stands or breaks
    FIELD(uint8_t,      slot,             U8,    0,  0,           255)
    MIRROR(int8_t,      type,             I8,    1,  INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      health,           I8,    2,  INT8_MIN,    INT8_MAX)
    MIRROR(float,       x,                F32,   3,  -worldReach, worldReach)
    MIRROR(float,       y,                F32,   7,  -worldReach, worldReach)
    MIRROR(float,       z,                F32,   11, -worldReach, worldReach)
    MIRROR(float,       tumble,           F32,   15, -worldReach, worldReach)
    MIRROR(float,       yaw,              F32,   19, -worldReach, worldReach)
    MIRROR(int8_t,      fallX,            I8,    23, INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      fallY,            I8,    24, INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      fallZ,            I8,    25, INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      tumbleSpeed,      I8,    26, INT8_MIN,    INT8_MAX)
    MIRROR(int8_t,      yawSpeed,         I8,    27, INT8_MIN,    INT8_MAX)
END

RECORD(CheckpointHeader)  // a checkpoint's first record: the match it belongs to
    FIELD(int32_t,      mission,          I32,   0,  INT32_MIN,   INT32_MAX)
    FIELD(int32_t,      remainingTicks,   I32,   4,  INT32_MIN,   INT32_MAX)  // the match clock
END

RECORD(TargetSnapshot)  // where a player's body is moving to, from his last report
    FIELD(uint8_t,      entry,            U8,    0,  0,           255)  // session entry
    MIRROR(float,       x,                F32,   1,  -worldReach, worldReach)
    MIRROR(float,       y,                F32,   5,  -worldReach, worldReach)
    MIRROR(float,       z,                F32,   9,  -worldReach, worldReach)
    MIRROR(float,       yaw,              F32,   13, -worldReach, worldReach)
    MIRROR(float,       pitch,            F32,   17, -worldReach, worldReach)
    MIRROR(float,       bodyYaw,          F32,   21, -worldReach, worldReach)
    MIRROR(uint8_t,     animKind,         U8,    25, 0,           255)
    MIRROR(int8_t,      animStep,         I8,    26, INT8_MIN,    INT8_MAX)
    MIRROR(uint8_t,     steps,            U8,    27, 0,           255)  // interpolation steps left
END

#ifdef KORVANE_MIRROR_AS_FIELD
#undef MIRROR
#undef MIRROR_ROW
#undef KORVANE_MIRROR_AS_FIELD
#endif
