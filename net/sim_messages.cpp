#include "net/sim_messages.h"

#include "fx/sent_messages.h"
#include "net/session_messages.h"

static constexpr int32_t hostSlot = 0;   // a client's only connection
static constexpr int32_t everyone = -1;  // broadcast with no exception

namespace {

// A client's action goes to the host, which relays it; the host's decision
// goes to every client: the kind's direction says which.
template <typename Record>
void send(const Record& record) {
    if (messageKindFacts(RecordDescription<Record>::kind).direction == HostToClient)
        broadcastRecord(record, everyone);
    else
        sendRecord(hostSlot, record);
}

}  // namespace

void connectSimMessages() {
    sentMessages = SentMessages{
        .shot = send<ShotMessage>,
        .shotgunBlast = send<ShotgunBlastMessage>,
        .grenadeThrown = send<GrenadeThrownMessage>,
        .weaponDropped = send<WeaponDroppedMessage>,
        .weaponInHand = send<WeaponInHandMessage>,
        .fallDamage = send<FallDamageMessage>,
        .hitReport = send<HitReportMessage>,
        .articleBroken = send<ArticleBrokenMessage>,
        .wallMarkMade = send<WallMarkMadeMessage>,
        .grenadeBurst = send<GrenadeBurstMessage>,
        .weaponPickedUp = send<WeaponPickedUpMessage>,
    };
}
