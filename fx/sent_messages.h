#pragma once
// How the simulation and its effects send their messages. A client's actions
// go to the host (slot 0), which relays them; the host's decisions go to every
// client. The network room is above them: it encodes each record and queues
// it, and its senders are put here at start-up (connectSimMessages(), from
// app/room_hooks.cpp). Until then a message goes nowhere, as in a run
// without a network.
#include "common/messages.h"

struct SentMessages {
    // From the client of the acting human.
    void (*shot)(const ShotMessage& shot);
    void (*shotgunBlast)(const ShotgunBlastMessage& blast);
    void (*grenadeThrown)(const GrenadeThrownMessage& grenade);
    void (*weaponDropped)(const WeaponDroppedMessage& drop);
    void (*weaponInHand)(const WeaponInHandMessage& inHand);
    void (*fallDamage)(const FallDamageMessage& fall);

    // From the host.
    void (*hitReport)(const HitReportMessage& hit);
    void (*articleBroken)(const ArticleBrokenMessage& broken);
    void (*wallMarkMade)(const WallMarkMadeMessage& mark);
    void (*grenadeBurst)(const GrenadeBurstMessage& burst);
    void (*weaponPickedUp)(const WeaponPickedUpMessage& pickUp);
};

extern SentMessages sentMessages;
// The do-nothing stand-ins the table starts with.
extern const SentMessages noSentMessages;
