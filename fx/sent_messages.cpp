/*
 * Gives the message table a do-nothing function for each entry, so code can call through
 * sentMessages without testing for null.
 */
#include "fx/sent_messages.h"

namespace {
void shotNowhere(Vec3, float, float, int, int, int, int, int, int, int32_t) {}
void blastNowhere(Vec3, float, float, int32_t, int) {}
void throwNowhere(Vec3, float, float, float, int, int, int, int32_t) {}
void dropNowhere(Vec3, float, int, int, int, float, float, float, int32_t) {}
void inHandNowhere(int, int) {}
void fallNowhere(int32_t) {}
void hitNowhere(Vec3, int, int32_t, int, bool) {}
void articleNowhere(int) {}
void wallMarkNowhere(Vec3, Vec3) {}
void burstNowhere(Vec3, int32_t) {}
void pickUpNowhere(int, int32_t) {}
// Entries match the fields of SentMessages by position, so a new field needs its function at the
// same place here.
constexpr SentMessages nowhere = {
    shotNowhere, blastNowhere,   throwNowhere,    dropNowhere,  inHandNowhere, fallNowhere,
    hitNowhere,  articleNowhere, wallMarkNowhere, burstNowhere, pickUpNowhere,
};
}  // namespace

const SentMessages noSentMessages = nowhere;
SentMessages sentMessages = nowhere;
