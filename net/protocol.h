#pragma once
// Message kinds and their payloads, byte for byte.
//
// Every encoder writes the payload into `out` (room for maxPayload bytes) and
// returns its length. Every decoder reads at most `length` bytes (a payload
// shorter than its kind reads the missing bytes as 0), terminates every text
// inside its field, and hands back the raw values: slot numbers, weapon rows
// and indexes are NOT checked here, the code that applies them checks them
// against its own tables.
//
// Integers are little-endian. Positions travel as int16 of world units x 50,
// angles as int16 of radians x 100/pi, thrown speeds as int16 of speed x 400;
// each product is rounded to float32 before it is truncated toward zero, and
// the int16 keeps the low 16 bits of the truncated value.
#include <cstdint>

struct SessionEntry;  // net/session_table.h

enum MessageKind : uint8_t {
    JoinRequest = 1,
    Welcome = 2,
    Notice = 3,
    SessionTable = 4,
    Chat = 5,
    Ping = 6,
    Pong = 7,
    KeepAlive = 8,
    MissionStart = 10,
    MissionEnd = 11,
    PlayerState = 12,
    FallDamage = 13,
    WeaponInHand = 14,
    WeaponDropped = 15,
    WeaponPickedUp = 16,
    Shot = 17,
    HitReport = 18,
    GrenadeThrown = 19,
    GrenadeBurst = 20,
    Death = 21,
    ArticleBroken = 22,
    PlayerLeft = 23,
    MapCheck = 24,
    WeaponTableCheck = 25,
    SelfCheckFailed = 26,
    TeamChat = 27,
    TeamWish = 28,
    EnvIdQuery = 29,
    ShotgunBlast = 30,
    ModelExtents = 32,
    WallMarkMade = 33,
    DebugQuery = 40,
};

// Why the host's suspicion of a connection grew; a client reports its own
// failed checks with a SelfCheckFailed. The host's log names them.
enum KickReason : int32_t {
    KickUnknown = 0,
    KickTeamKiller = 1,
    KickSpeed = 2,
    KickDataFile = 3,   // the weapon table's checksum differs
    KickDataParam = 4,  // the seeded weapon table check failed
    KickMemory = 5,     // the client's own weapon check failed
    KickIdle = 6,
    KickIdentity = 7,
    KickShh = 8,
    KickModel = 9,
};

// Payload lengths as this program sends them.
constexpr int32_t joinRequestLength = 58;
constexpr int32_t welcomeLength = 8;
constexpr int32_t noticeLength = 104;
constexpr int32_t sessionEntryLength = 44;
constexpr int32_t sessionTableLength = 528;  // 12 entries
constexpr int32_t missionStartLength = 4;
constexpr int32_t playerStateLength = 16;
constexpr int32_t fallDamageLength = 4;
constexpr int32_t weaponInHandLength = 2;
constexpr int32_t weaponDroppedLength = 24;
constexpr int32_t weaponPickedUpLength = 8;
constexpr int32_t shotLength = 32;
constexpr int32_t hitReportLength = 16;
constexpr int32_t grenadeThrownLength = 32;
constexpr int32_t grenadeBurstLength = 16;
constexpr int32_t deathLength = 4;
constexpr int32_t articleBrokenLength = 4;
constexpr int32_t playerLeftLength = 2;
constexpr int32_t mapCheckLength = 2;
constexpr int32_t weaponTableCheckLength = 4;
constexpr int32_t selfCheckFailedLength = 4;
constexpr int32_t teamWishLength = 4;
constexpr int32_t envIdQueryLength = 4;
constexpr int32_t shotgunBlastLength = 28;
constexpr int32_t modelExtentCount = 62;
constexpr int32_t modelExtentsLength = 744;  // 62 x 3 float32
constexpr int32_t wallMarkMadeLength = 24;
constexpr int32_t debugQueryLength = 4;
constexpr int32_t maxTextLength = 2048;     // Chat and TeamChat, NUL included
constexpr int32_t maxFixedPayload = modelExtentsLength;  // the longest fixed layout

constexpr const char* protocolVersion = "1.8";

// ---- scales --------------------------------------------------------------

int16_t encodePosition(float worldUnits);
float decodePosition(int16_t value);
int16_t encodeAngle(float radians);
float decodeAngle(int16_t value);
int16_t encodeSpeed(float speed);
float decodeSpeed(int16_t value);

// ---- checksums -----------------------------------------------------------

// bytesChecksum (common/byte_checksum.h) of the bytes.
uint16_t computeWeaponChecksum(const uint8_t* bytes, int32_t length);
// The WeaponTableCheck variant: a 16-bit signed counter starting at the seed
// picks for each byte whether it is subtracted once or twice or added twice
// or once; host and client share the rule.
uint16_t computeSeededWeaponChecksum(const uint8_t* bytes, int32_t length, uint16_t seed);
// Both over this program's own 1334-byte weapon table.
uint16_t ownWeaponChecksum();
uint16_t ownSeededWeaponChecksum(uint16_t seed);
// Byte 57 of a JoinRequest: (envId[0] + envId[1] + envId[2] + addend) mod 256.
uint8_t identityCheckByte(const uint8_t envId[3]);

// ---- records a decoder fills ---------------------------------------------

struct JoinRequestMessage {
    char version[31];
    char name[21];
    uint16_t weaponChecksum;
    uint8_t envId[3];
    uint8_t checkByte;
};
struct WelcomeMessage { int32_t sessionIndex; int32_t maxPlayers; };
struct NoticeMessage { char text[100]; uint32_t colour; };
struct ChatMessage { char text[maxTextLength]; };  // Chat and TeamChat
struct MissionStartMessage { int32_t mission; };
struct PlayerStateMessage {
    float x, y, z;
    float yaw, pitch, bodyYaw;  // pitch as sent: 11 steps lower while reloading
    uint8_t animKind;
    int8_t animStep;
    int8_t steps;
    uint8_t sessionIndex;
};
struct FallDamageMessage { int32_t damage; };
struct WeaponInHandMessage { uint8_t weapon; uint8_t humanSlot; };
struct WeaponDroppedMessage {
    float x, y, z;
    float yaw;       // angle A, the item's facing
    uint8_t weapon, magazine, reserve;
    float moveYaw;   // angle B, direction of the throw
    float speed;     // speed A, horizontal
    float velY;      // speed B, vertical
    int32_t itemId;
};
struct WeaponPickedUpMessage { int32_t humanSlot; int32_t itemId; };
struct ShotMessage {
    float x, y, z;  // muzzle: y already includes the eye height
    float yaw, pitch;
    uint8_t speed, penetration, team, life, power, shooter;
    int32_t bulletId;
};
struct HitReportMessage {
    float x, y, z;
    int16_t damage;
    int32_t bulletId;
    uint8_t victim;
    uint8_t stops;  // 1: the bullet ends here
};
struct GrenadeThrownMessage {
    float x, y, z, yaw, pitch, speed;
    uint8_t fuse, active, thrower;
    int32_t grenadeId;
};
struct GrenadeBurstMessage { float x, y, z; int32_t grenadeId; };
struct DeathMessage { int16_t humanSlot; int16_t hitDirection; };
struct ArticleBrokenMessage { int32_t article; };
struct PlayerLeftMessage { int16_t humanSlot; };
struct MapCheckMessage { uint16_t checksum; };
struct WeaponTableCheckMessage { uint16_t seed; uint16_t checksum; };
struct SelfCheckFailedMessage { int32_t reason; };
struct TeamWishMessage { int32_t team; };
struct EnvIdQueryMessage { int32_t sessionIndex; };
struct ShotgunBlastMessage {
    float x, y, z, yaw, pitch;
    int32_t seed;
    uint8_t shooter;
};
struct ModelExtentsMessage { float extents[modelExtentCount][3]; };
struct WallMarkMadeMessage { float x, y, z, dirX, dirY, dirZ; };

// ---- layouts -------------------------------------------------------------
// Each kind with a fixed payload has one table of its fields (net/message_layout.h);
// the encoders and decoders below run from it. Chat and TeamChat are a text
// of any length; SessionTable and Ping are rows of sessionEntryLayout.

struct MessageLayout;
extern const MessageLayout* const messageLayouts;
extern const int32_t messageLayoutCount;
extern const MessageLayout& sessionEntryLayout;
// The layout of a kind, or null when its payload has none.
const MessageLayout* messageLayout(uint8_t kind);
// Stores an integer into the field of that name of a payload of that kind
// (the host stamps the sender into what it relays); an unknown name changes nothing.
void setMessageField(uint8_t* payload, uint8_t kind, const char* name, int32_t value);

// ---- encoders ------------------------------------------------------------
// Pong, KeepAlive and MissionEnd carry no payload: send them with length 0.

int32_t encodeJoinRequest(uint8_t* out, const char* version, const char* name,
                          uint16_t weaponChecksum, const uint8_t envId[3]);
int32_t encodeWelcome(uint8_t* out, int32_t sessionIndex, int32_t maxPlayers);
int32_t encodeNotice(uint8_t* out, const char* text, uint32_t colour);
// All 12 entries.
int32_t encodeSessionTable(uint8_t* out, const SessionEntry* entries);
// The first `count` entries (count is cut to 0..12).
int32_t encodePing(uint8_t* out, const SessionEntry* entries, int32_t count);
// Chat and TeamChat: the text with its NUL, cut to maxTextLength bytes.
int32_t encodeChat(uint8_t* out, const char* text);
int32_t encodeMissionStart(uint8_t* out, int32_t mission);
int32_t encodePlayerState(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                          float bodyYaw, bool reloading, uint8_t animKind, int8_t animStep,
                          uint8_t sessionIndex);
int32_t encodeFallDamage(uint8_t* out, int32_t damage);
int32_t encodeWeaponInHand(uint8_t* out, uint8_t weapon, uint8_t humanSlot);
int32_t encodeWeaponDropped(uint8_t* out, float x, float y, float z, float yaw, uint8_t weapon,
                            uint8_t magazine, uint8_t reserve, float moveYaw, float speed,
                            float velY, int32_t itemId);
int32_t encodeWeaponPickedUp(uint8_t* out, int32_t humanSlot, int32_t itemId);
int32_t encodeShot(uint8_t* out, float x, float y, float z, float yaw, float pitch, uint8_t speed,
                   uint8_t penetration, uint8_t team, uint8_t life, uint8_t power,
                   uint8_t shooter, int32_t bulletId);
int32_t encodeHitReport(uint8_t* out, float x, float y, float z, int16_t damage,
                        int32_t bulletId, uint8_t victim, uint8_t stops);
int32_t encodeGrenadeThrown(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                            float speed, uint8_t fuse, uint8_t active, uint8_t thrower,
                            int32_t grenadeId);
int32_t encodeGrenadeBurst(uint8_t* out, float x, float y, float z, int32_t grenadeId);
int32_t encodeDeath(uint8_t* out, int16_t humanSlot, int16_t hitDirection);
int32_t encodeArticleBroken(uint8_t* out, int32_t article);
int32_t encodePlayerLeft(uint8_t* out, int16_t humanSlot);
int32_t encodeMapCheck(uint8_t* out, uint16_t checksum);
int32_t encodeWeaponTableCheck(uint8_t* out, uint16_t seed, uint16_t checksum);
int32_t encodeSelfCheckFailed(uint8_t* out, int32_t reason);
int32_t encodeTeamWish(uint8_t* out, int32_t team);
int32_t encodeEnvIdQuery(uint8_t* out, int32_t sessionIndex);
int32_t encodeShotgunBlast(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                           int32_t seed, uint8_t shooter);
int32_t encodeModelExtents(uint8_t* out, const float extents[][3]);
int32_t encodeWallMarkMade(uint8_t* out, float x, float y, float z, float dirX, float dirY,
                           float dirZ);
// Four zero bytes: the content means nothing.
int32_t encodeDebugQuery(uint8_t* out);

// ---- decoders ------------------------------------------------------------

JoinRequestMessage decodeJoinRequest(const uint8_t* payload, int32_t length);
WelcomeMessage decodeWelcome(const uint8_t* payload, int32_t length);
NoticeMessage decodeNotice(const uint8_t* payload, int32_t length);
// SessionTable and Ping: copies the payload's bytes (at most 12 entries) over
// the start of `table` as the wire layout, field by field, so a short payload
// changes only the entries and fields it covers; every name stays terminated.
// Returns the number of entries touched.
int32_t decodeSessionEntries(const uint8_t* payload, int32_t length, SessionEntry* table);
ChatMessage decodeChat(const uint8_t* payload, int32_t length);
MissionStartMessage decodeMissionStart(const uint8_t* payload, int32_t length);
PlayerStateMessage decodePlayerState(const uint8_t* payload, int32_t length);
FallDamageMessage decodeFallDamage(const uint8_t* payload, int32_t length);
WeaponInHandMessage decodeWeaponInHand(const uint8_t* payload, int32_t length);
WeaponDroppedMessage decodeWeaponDropped(const uint8_t* payload, int32_t length);
WeaponPickedUpMessage decodeWeaponPickedUp(const uint8_t* payload, int32_t length);
ShotMessage decodeShot(const uint8_t* payload, int32_t length);
HitReportMessage decodeHitReport(const uint8_t* payload, int32_t length);
GrenadeThrownMessage decodeGrenadeThrown(const uint8_t* payload, int32_t length);
GrenadeBurstMessage decodeGrenadeBurst(const uint8_t* payload, int32_t length);
DeathMessage decodeDeath(const uint8_t* payload, int32_t length);
ArticleBrokenMessage decodeArticleBroken(const uint8_t* payload, int32_t length);
PlayerLeftMessage decodePlayerLeft(const uint8_t* payload, int32_t length);
MapCheckMessage decodeMapCheck(const uint8_t* payload, int32_t length);
WeaponTableCheckMessage decodeWeaponTableCheck(const uint8_t* payload, int32_t length);
SelfCheckFailedMessage decodeSelfCheckFailed(const uint8_t* payload, int32_t length);
TeamWishMessage decodeTeamWish(const uint8_t* payload, int32_t length);
EnvIdQueryMessage decodeEnvIdQuery(const uint8_t* payload, int32_t length);
ShotgunBlastMessage decodeShotgunBlast(const uint8_t* payload, int32_t length);
ModelExtentsMessage decodeModelExtents(const uint8_t* payload, int32_t length);
WallMarkMadeMessage decodeWallMarkMade(const uint8_t* payload, int32_t length);
