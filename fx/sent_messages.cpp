#include "fx/sent_messages.h"

namespace {
// Each record type is its own, so a stand-in set into the wrong entry does not compile.
template <typename Record>
void nowhere(const Record&) {}
constexpr SentMessages toNowhere = {
    .shot = nowhere<ShotMessage>,
    .shotgunBlast = nowhere<ShotgunBlastMessage>,
    .grenadeThrown = nowhere<GrenadeThrownMessage>,
    .weaponDropped = nowhere<WeaponDroppedMessage>,
    .weaponInHand = nowhere<WeaponInHandMessage>,
    .fallDamage = nowhere<FallDamageMessage>,
    .hitReport = nowhere<HitReportMessage>,
    .articleBroken = nowhere<ArticleBrokenMessage>,
    .wallMarkMade = nowhere<WallMarkMadeMessage>,
    .grenadeBurst = nowhere<GrenadeBurstMessage>,
    .weaponPickedUp = nowhere<WeaponPickedUpMessage>,
};
}  // namespace

const SentMessages noSentMessages = toNowhere;
SentMessages sentMessages = toNowhere;
