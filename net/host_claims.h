#pragma once
// What the host's match rules say of the claims a player's client makes: the
// session decodes each message, stamps who sent it, and asks here before it
// relays and applies it. An entry may write the host's own values into the
// payload (a whole message of its kind's length) where they replace the
// sender's. Filled at start-up by the room that holds the match rules; a
// null entry lets the claim through as the protocol alone would.
#include <cstdint>

struct HostClaimHooks {
    // c is the sender's connection, h its human (present in the match).
    bool (*shot)(int32_t c, int32_t h, uint8_t* payload);
    bool (*shotgunBlast)(int32_t c, int32_t h, uint8_t* payload);
    bool (*grenadeThrown)(int32_t c, int32_t h, uint8_t* payload);
    bool (*weaponDropped)(int32_t c, int32_t h, uint8_t* payload);
    bool (*weaponInHand)(int32_t c, int32_t h, uint8_t* payload);
    bool (*playerState)(int32_t c, int32_t h, uint8_t* payload);
    // Chat and TeamChat from an admitted player: the text (NUL included,
    // *length bytes, room for maxTextLength) may be rewritten.
    bool (*chat)(int32_t c, uint8_t kind, uint8_t* payload, int32_t* length);
    // Connection c was admitted: nothing it was refused before counts.
    void (*admitted)(int32_t c);
};
extern HostClaimHooks hostClaimHooks;
