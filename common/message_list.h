// Every message kind and every record of the wire, described once. This file
// is included several times, each time with other meanings for the lines
// below: the kind enum, the records, the lengths and directions
// (common/messages.h), the field layouts from which the encoders and decoders
// work (net/protocol.h) and the tests that walk every kind. Adding a field is
// one FIELD line here and the code that uses it.
//
// KIND(Name, code, direction, form, length)     a kind without a record: Rows
//                                                of SessionEntry, or Empty
// MESSAGE(Name, code, direction, form, length)  a kind whose payload is the
//                                                record NameMessage, Fixed or
//                                                Text; its fields follow up to END
// RECORD(Name)                                   a record that is no kind by
//                                                itself; its length is where its
//                                                last field ends
// FIELD(type, member, wire, offset, low, high)   a member, its form on the wire,
//                                                its byte offset and its range
// ROW(type, member, dims, wire, offset, low, high)  an array member
//
// Wire forms: U8 I8 U16 I16 U32 I32 F32 (as they are), Position Angle Speed
// (a float sent as int16 through its scale, net/protocol.h), Text (a
// NUL-terminated char field), Bytes (copied as they are). The ranges say what
// a sane value is; nothing checks them yet.

RECORD(SessionEntry)
    ROW(char,     name,   [21], Text,  0, 0, 255)  // NUL-terminated, "<none>" when free
    ROW(uint8_t,  unused, [3],  Bytes, 21, 0, 255)
    FIELD(int32_t,  ping,       I32, 24, -1, INT32_MAX)  // milliseconds, -1 unknown
    FIELD(int32_t,  active,     I32, 28, 0, 1)           // 1 while a player holds the entry
    FIELD(uint32_t, listColour, U32, 32, 0, UINT32_MAX)  // ARGB colour in the score list
    FIELD(int16_t,  score,      I16, 36, INT16_MIN, INT16_MAX)
    FIELD(int16_t,  kills,      I16, 38, INT16_MIN, INT16_MAX)
    FIELD(int16_t,  deaths,     I16, 40, INT16_MIN, INT16_MAX)
    FIELD(int16_t,  humanSlot,  I16, 42, -1, lastHumanSlot)  // 12 none; -1 when the match had no seat for it
END

MESSAGE(JoinRequest, 1, ClientToHost, Fixed, 58)
    ROW(char,    version, [31], Text,  0, 0, 255)
    ROW(char,    name,    [21], Text,  31, 0, 255)
    FIELD(uint16_t, weaponChecksum, U16, 52, 0, UINT16_MAX)
    ROW(uint8_t, envId,   [3],  Bytes, 54, 0, 255)
    FIELD(uint8_t,  checkByte,      U8,  57, 0, 255)  // identityCheckByte(envId)
END
MESSAGE(Welcome, 2, HostToClient, Fixed, 8)
    FIELD(int32_t, sessionIndex, I32, 0, 0, lastSessionIndex)
    FIELD(int32_t, maxPlayers,   I32, 4, 1, lastSessionIndex + 1)
END
MESSAGE(Notice, 3, HostToClient, Fixed, 104)
    ROW(char, text, [100], Text, 0, 0, 255)
    FIELD(uint32_t, colour, U32, 100, 0, UINT32_MAX)
END
KIND(SessionTable, 4, HostToClient, Rows, 528)  // all 12 entries
MESSAGE(Chat, 5, Relayed, Text, maxTextLength)
    ROW(char, text, [maxTextLength], Text, 0, 0, 255)
END
KIND(Ping, 6, HostToClient, Rows, 528)  // the first maxPlayers entries
KIND(Pong, 7, ClientToHost, Empty, 0)
KIND(KeepAlive, 8, ClientToHost, Empty, 0)
MESSAGE(MissionStart, 10, HostToClient, Fixed, 4)
    FIELD(int32_t, mission, I32, 0, 0, 12)
END
KIND(MissionEnd, 11, HostToClient, Empty, 0)
MESSAGE(PlayerState, 12, Relayed, Fixed, 16)
    FIELD(float,   x,            Position, 0, -wirePositionReach, wirePositionReach)
    FIELD(float,   y,            Position, 2, -wirePositionReach, wirePositionReach)
    FIELD(float,   z,            Position, 4, -wirePositionReach, wirePositionReach)
    FIELD(float,   yaw,          Angle,    6, -wireAngleReach, wireAngleReach)
    FIELD(float,   pitch,        Angle,    8, -wireAngleReach, wireAngleReach)  // as sent: 11 steps lower while reloading
    FIELD(float,   bodyYaw,      Angle,    10, -wireAngleReach, wireAngleReach)
    FIELD(uint8_t, animKind,     U8,       12, 0, 2)
    FIELD(int8_t,  animStep,     I8,       13, INT8_MIN, INT8_MAX)
    FIELD(int8_t,  steps,        I8,       14, 0, INT8_MAX)  // interpolation steps, always 6
    FIELD(uint8_t, sessionIndex, U8,       15, 0, lastSessionIndex)  // stamped by the host
END
MESSAGE(FallDamage, 13, ClientToHost, Fixed, 4)
    FIELD(int32_t, damage, I32, 0, 0, INT16_MAX)
END
MESSAGE(WeaponInHand, 14, Relayed, Fixed, 2)
    FIELD(uint8_t, weapon,    U8, 0, 0, lastWeapon)
    FIELD(uint8_t, humanSlot, U8, 1, 0, lastHumanSlot)  // stamped by the host
END
MESSAGE(WeaponDropped, 15, Relayed, Fixed, 24)
    FIELD(float,   x,        Position, 0, -wirePositionReach, wirePositionReach)
    FIELD(float,   y,        Position, 2, -wirePositionReach, wirePositionReach)
    FIELD(float,   z,        Position, 4, -wirePositionReach, wirePositionReach)
    FIELD(float,   yaw,      Angle,    6, -wireAngleReach, wireAngleReach)  // angle A, the item's facing
    FIELD(uint8_t, weapon,   U8,       8, 1, lastWeapon)
    FIELD(uint8_t, magazine, U8,       9, 0, 255)
    FIELD(uint8_t, reserve,  U8,       10, 0, 255)
    FIELD(float,   moveYaw,  Angle,    12, -wireAngleReach, wireAngleReach)  // angle B, direction of the throw
    FIELD(float,   speed,    Speed,    14, -wireSpeedReach, wireSpeedReach)  // speed A, horizontal
    FIELD(float,   velY,     Speed,    16, -wireSpeedReach, wireSpeedReach)  // speed B, vertical
    FIELD(int32_t, itemId,   I32,      20, INT32_MIN, INT32_MAX)
END
MESSAGE(WeaponPickedUp, 16, HostToClient, Fixed, 8)
    FIELD(int32_t, humanSlot, I32, 0, 0, lastHumanSlot)
    FIELD(int32_t, itemId,    I32, 4, INT32_MIN, INT32_MAX)
END
MESSAGE(Shot, 17, Relayed, Fixed, 32)
    FIELD(float,   x,           F32, 0, -worldReach, worldReach)  // muzzle: y already includes the eye height
    FIELD(float,   y,           F32, 4, -worldReach, worldReach)
    FIELD(float,   z,           F32, 8, -worldReach, worldReach)
    FIELD(float,   yaw,         F32, 12, -worldReach, worldReach)
    FIELD(float,   pitch,       F32, 16, -worldReach, worldReach)
    FIELD(uint8_t, speed,       U8,  20, 0, 255)  // the weapon table's bullet speed
    FIELD(uint8_t, penetration, U8,  21, 0, 255)
    FIELD(uint8_t, team,        U8,  22, 0, 1)    // stamped by the host
    FIELD(uint8_t, life,        U8,  23, 0, 255)  // ticks
    FIELD(uint8_t, power,       U8,  24, 0, 255)
    FIELD(uint8_t, shooter,     U8,  25, 0, lastHumanSlot)  // stamped by the host
    FIELD(int32_t, bulletId,    I32, 28, INT32_MIN, INT32_MAX)
END
MESSAGE(HitReport, 18, HostToClient, Fixed, 16)
    FIELD(float,   x,        Position, 0, -wirePositionReach, wirePositionReach)
    FIELD(float,   y,        Position, 2, -wirePositionReach, wirePositionReach)
    FIELD(float,   z,        Position, 4, -wirePositionReach, wirePositionReach)
    FIELD(int16_t, damage,   I16,      6, 0, INT16_MAX)
    FIELD(int32_t, bulletId, I32,      8, INT32_MIN, INT32_MAX)
    FIELD(uint8_t, victim,   U8,       12, 0, lastHumanSlot)
    FIELD(uint8_t, stops,    U8,       13, 0, 1)  // 1: the bullet ends here
END
MESSAGE(GrenadeThrown, 19, Relayed, Fixed, 32)
    FIELD(float,   x,         F32, 0, -worldReach, worldReach)
    FIELD(float,   y,         F32, 4, -worldReach, worldReach)
    FIELD(float,   z,         F32, 8, -worldReach, worldReach)
    FIELD(float,   yaw,       F32, 12, -worldReach, worldReach)
    FIELD(float,   pitch,     F32, 16, -worldReach, worldReach)
    FIELD(float,   speed,     F32, 20, -worldReach, worldReach)
    FIELD(uint8_t, fuse,      U8,  24, 0, 255)  // ticks
    FIELD(uint8_t, active,    U8,  25, 0, 1)
    FIELD(uint8_t, thrower,   U8,  26, 0, lastHumanSlot)  // stamped by the host
    FIELD(int32_t, grenadeId, I32, 28, INT32_MIN, INT32_MAX)
END
MESSAGE(GrenadeBurst, 20, HostToClient, Fixed, 16)
    FIELD(float,   x,         F32, 0, -worldReach, worldReach)
    FIELD(float,   y,         F32, 4, -worldReach, worldReach)
    FIELD(float,   z,         F32, 8, -worldReach, worldReach)
    FIELD(int32_t, grenadeId, I32, 12, INT32_MIN, INT32_MAX)
END
MESSAGE(Death, 21, HostToClient, Fixed, 4)
    FIELD(int16_t, humanSlot,    I16, 0, 0, lastHumanSlot)
    FIELD(int16_t, hitDirection, I16, 2, -180, 180)  // whole degrees
END
MESSAGE(ArticleBroken, 22, HostToClient, Fixed, 4)
    FIELD(int32_t, article, I32, 0, 0, lastArticle)
END
MESSAGE(PlayerLeft, 23, HostToClient, Fixed, 2)
    FIELD(int16_t, humanSlot, I16, 0, 0, lastHumanSlot)
END
MESSAGE(MapCheck, 24, ClientToHost, Fixed, 2)
    FIELD(uint16_t, checksum, U16, 0, 0, UINT16_MAX)
END
MESSAGE(WeaponTableCheck, 25, ClientToHost, Fixed, 4)
    FIELD(uint16_t, seed,     U16, 0, 0, 9999)
    FIELD(uint16_t, checksum, U16, 2, 0, UINT16_MAX)
END
MESSAGE(SelfCheckFailed, 26, ClientToHost, Fixed, 4)
    FIELD(int32_t, reason, I32, 0, 0, 9)  // a KickReason
END
MESSAGE(TeamChat, 27, Relayed, Text, maxTextLength)
    ROW(char, text, [maxTextLength], Text, 0, 0, 255)
END
MESSAGE(TeamWish, 28, ClientToHost, Fixed, 4)
    FIELD(int32_t, team, I32, 0, 1, 2)  // 1 RED, 2 BLUE
END
MESSAGE(EnvIdQuery, 29, ClientToHost, Fixed, 4)
    FIELD(int32_t, sessionIndex, I32, 0, 0, lastSessionIndex)
END
MESSAGE(ShotgunBlast, 30, Relayed, Fixed, 28)
    FIELD(float,   x,       F32, 0, -worldReach, worldReach)
    FIELD(float,   y,       F32, 4, -worldReach, worldReach)
    FIELD(float,   z,       F32, 8, -worldReach, worldReach)
    FIELD(float,   yaw,     F32, 12, -worldReach, worldReach)
    FIELD(float,   pitch,   F32, 16, -worldReach, worldReach)
    FIELD(int32_t, seed,    I32, 20, 0, INT32_MAX)
    FIELD(uint8_t, shooter, U8,  24, 0, lastHumanSlot)  // stamped by the host
END
MESSAGE(ModelExtents, 32, ClientToHost, Fixed, 744)
    ROW(float, extents, [modelExtentCount][3], F32, 0, 0, worldReach)  // largest |x|, |y|, |z| of each mesh
END
MESSAGE(WallMarkMade, 33, HostToClient, Fixed, 24)
    FIELD(float, x,    F32, 0, -worldReach, worldReach)
    FIELD(float, y,    F32, 4, -worldReach, worldReach)
    FIELD(float, z,    F32, 8, -worldReach, worldReach)
    FIELD(float, dirX, F32, 12, -1, 1)
    FIELD(float, dirY, F32, 16, -1, 1)
    FIELD(float, dirZ, F32, 20, -1, 1)
END
MESSAGE(DebugQuery, 40, ClientToHost, Fixed, 4)  // four bytes that mean nothing
END
// A server browser's question, on a connection that never joins: the host
// answers with ServerInfo and closes it. A host that does not know the kind
// closes it unanswered.
MESSAGE(ServerInfoRequest, 50, ClientToHost, Fixed, 4)
    FIELD(uint32_t, stamp, U32, 0, 0, UINT32_MAX)  // the asker's own, sent back as it came
END
MESSAGE(ServerInfo, 51, HostToClient, Fixed, 44)
    FIELD(uint32_t, stamp,      U32, 0, 0, UINT32_MAX)
    FIELD(int32_t,  players,    I32, 4, 0, lastSessionIndex + 1)   // admitted players, bots included
    FIELD(int32_t,  maxPlayers, I32, 8, 1, lastSessionIndex + 1)
    ROW(char, mission, [32], Text, 12, 0, 255)  // the running mission's short name, "" between matches
END
