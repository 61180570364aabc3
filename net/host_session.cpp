// The host's side of a connection: admission, the relay of what players
// do, the checks of their files, pings and time-outs, and the leaving of
// players. The host's step runs these per connection (match/network_step.cpp).
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/units.h"
#include "common/utf8_text.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_claims.h"
#include "net/host_session.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/player_name.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_apply.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/shooter_lag.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "sim/human.h"
#include "world/mission_table.h"
#include "world/model_files.h"

// The host's own model sizes, measured from the model files at start-up,
// with or without a window.
static_assert(modelExtentCount == modelSlotCount, "one extent per model slot travels");

int32_t playerSlots() {
    if (maxPlayers < 1) return 1;
    if (maxPlayers > sessionCount) return sessionCount;
    return maxPlayers;
}

HostClaimHooks hostClaimHooks = {};

namespace {

uint8_t payload[maxPayload];
int32_t payloadLength;
uint8_t kind;

// A client whose connection still holds this many messages it was given
// before this tick cannot keep up.
const int32_t backlogLimitMessages = 30;
// Each connection is pinged every pingPeriodTicks, slot c pingStaggerTicks x
// c after slot 0, so that the pings of a full host spread over the period;
// one that leaves unansweredPingLimit pings unanswered is closed.
const int32_t pingPeriodTicks = 150;
const int32_t pingStaggerTicks = 15;
const int32_t unansweredPingLimit = 2;

// A message of a fixed-length kind, padded with zeros to its full length so
// that what is relayed is always a whole message.
void padTo(int32_t fullLength) {
    if (payloadLength < fullLength) {
        memset(payload + payloadLength, 0, (size_t)(fullLength - payloadLength));
        payloadLength = fullLength;
    }
}

void relayToOthers(int32_t c) { broadcastMessage(payload, payloadLength, kind, c); }
void relayToAll() { broadcastMessage(payload, payloadLength, kind, -1); }

// The sender's own human in this match, or -1. A message that names a human
// always names this one: a client never speaks for another player.
int32_t sendersHuman(int32_t c) {
    if (!sessionTable[c].active) return -1;
    int32_t h = entryHuman(c);
    if (h < 0 || humans[h].state == Empty || humans[h].controller != c) return -1;
    return h;
}

void showRunningMatch(int32_t c);

void admit(int32_t c) {
    JoinRequestMessage m = decodeMessage<JoinRequestMessage>(payload, payloadLength);
    HostConnection& hc = hostConnections[c];
    char text[128];
    NetAddress address = peerNetAddress(c);
    const char* refusal = nullptr;
    if (netAddressKnown(address) && addressBanned(address)) {
        refusal = "you are not welcome";
    } else if (isBanned(m.envId)) {
        snprintf(text, sizeof text, "you are not welcome %02X-%02X-%02X", m.envId[0], m.envId[1],
                 m.envId[2]);
        refusal = text;
    } else if (strncmp(m.version, protocolVersion, strlen(protocolVersion)) != 0) {
        snprintf(text, sizeof text, "wrong version (server:%s)", protocolVersion);
        refusal = text;
    } else if (m.weaponChecksum != weaponTableChecksum) {
        refusal = "bad data";
    } else if (hostClosing) {
        refusal = "server is closing";
    }
    if (refusal) {
        char asked[sizeof m.name];
        memcpy(asked, m.name, sizeof asked);
        asked[sizeof asked - 1] = 0;
        sessionHooks.joinRefused(c, asked, refusal);
        postNotice(c, refusal, colourWhite);
        hc.closeAfterFlush = 1;
        return;
    }
    // A second join request on an admitted connection would reset its
    // moderation score; the first one stands.
    if (sessionTable[c].active) return;

    hc.inMatch = 0;
    hc.unansweredPings = 0;
    hc.suspicion = joinSuspicion;
    hc.lastReason = KickUnknown;
    hc.paceBalance = 0.0f;
    forgetPings(c);
    if (hostClaimHooks.admitted) hostClaimHooks.admitted(c);
    SessionEntry& e = sessionTable[c];
    char wanted[sizeof m.name];
    memcpy(wanted, m.name, sizeof wanted);
    wanted[sizeof wanted - 1] = 0;
    // A name its sender cut to the field may end in half a character.
    dropCutCharacter(wanted);
    memset(e.name, 0, sizeof e.name);
    choosePlayerName(c, wanted, e.name);
    e.active = 1;
    e.score = e.kills = e.deaths = 0;
    e.listColour = colourWhite;
    e.humanSlot = noHumanSlot;
    memcpy(hc.envIdOf, m.envId, 3);
    if (m.checkByte != identityCheckByte(m.envId)) {
        hc.suspicion = badIdentitySuspicion;
        hc.lastReason = KickIdentity;
    }
    hc.teamWish = 0;
    hc.quitReason[0] = 0;

    sendRecord(c, WelcomeMessage{.sessionIndex = c, .maxPlayers = maxPlayers});
    uint8_t out[sessionTableLength];
    sendMessage(out, encodeSessionTable(out, sessionTable), SessionTable, c);
    snprintf(text, sizeof text, "%s join", e.name);
    LogEvent joined{.kind = "join", .slot = c, .name = e.name, .otherSlot = -1, .otherName = nullptr, .reason = nullptr};
    beginLogEvent(&joined);
    announce(text, colourGreen);
    endLogEvent();
    formatLimitsNotice(text, sizeof text, maxPlayers.load(), timeLimitSeconds());
    sendNotice(c, text, colourWhite);
    if (gameState == Playing) {
        postNotice(c, "please wait for next game", colourWhite);
        showRunningMatch(c);
    }
}

// One who joins during a match watches it until the next one: he is told
// which mission runs, how long it has to go, who has fallen in it and what
// the living hold. The living's reports reach him as they reach everybody;
// he has no human in the match and is no part of it.
void showRunningMatch(int32_t c) {
    if (!validMission(currentMission)) return;
    sendRecord(c, MissionStartMessage{.mission = currentMission});
    char text[64];
    formatRemainingNotice(text, sizeof text, remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0);
    sendNotice(c, text, colourWhite);
    for (int32_t h = 0; h < humanCount; h++) {
        const Human& body = humans[h];
        if (body.state == Dead || body.state == Dying)
            sendRecord(c, DeathMessage{.humanSlot = (int16_t)h, .hitDirection = 0});
        else if (body.state != Empty)
            sendRecord(c, WeaponInHandMessage{.weapon = (uint8_t)weaponInHand(body), .humanSlot = (uint8_t)h});
    }
}

void routeTeamChat(int32_t c) {
    const HostConnection& from = hostConnections[c];
    int32_t fromHuman = entryHuman(c);
    int32_t slots = playerSlots();
    for (int32_t j = 0; j < slots; j++) {
        if (j == c || !sessionTable[j].active) continue;
        const HostConnection& to = hostConnections[j];
        bool send;
        if (!from.inMatch) {
            send = !to.inMatch;
        } else {
            int32_t toHuman = entryHuman(j);
            send = !to.inMatch || (fromHuman >= 0 && toHuman >= 0 &&
                                   humans[toHuman].team == humans[fromHuman].team);
        }
        if (send) sendMessage(payload, payloadLength, TeamChat, j);
    }
}

void answerEnvIdQuery(int32_t c) {
    EnvIdQueryMessage m = decodeMessage<EnvIdQueryMessage>(payload, payloadLength);
    int32_t d = m.sessionIndex;
    if (d >= 0 && d < sessionCount && sessionTable[d].active) {
        char text[64];
        const uint8_t* id = hostConnections[d].envIdOf;
        snprintf(text, sizeof text, "%s %02X-%02X-%02X", sessionTable[d].name, id[0], id[1], id[2]);
        sendNotice(c, text, colourPink);
    } else {
        sendNotice(c, "no such player", colourMagenta);
    }
}

void answerDebugQuery(int32_t c) {
    char text[128];
    const HostConnection& hc = hostConnections[c];
    snprintf(text, sizeof text, "psr:%.2f fs:%d t:%d sq:%d ik:%.1f hstb:%.1f ib:%d",
             (double)tickRateRatio, configImage[CfgFrameSkip], remainingTicks, outgoingCount(c),
             (double)hc.suspicion, (double)hc.paceBalance, banCount);
    sendNotice(c, text, colourPaleGreen);
}

void checkModelExtents(int32_t c);

// A chat line as it is passed on: only admitted players speak (a connection
// that never joined, or was refused, is relayed to no one), the text cut to
// its field and terminated, and what the claim check lets through. False
// when it goes no further.
template <typename Line>
bool takeChatLine(int32_t c, Line& line) {
    if (!sessionTable[c].active) return false;
    line = decodeMessage<Line>(payload, payloadLength);
    payloadLength = encodeMessage(payload, line);
    if (hostClaimHooks.chat && !hostClaimHooks.chat(c, RecordDescription<Line>::kind, payload, &payloadLength))
        return false;
    line = decodeMessage<Line>(payload, payloadLength);
    return true;
}

void handleMessage(int32_t c) {
    HostConnection& hc = hostConnections[c];
    switch (kind) {
    case JoinRequest:
        admit(c);
        return;
    case Chat: {
        ChatMessage m;
        if (!takeChatLine(c, m)) return;
        relayToOthers(c);
        logWhite(m.text);
        return;
    }
    case Pong:
        sessionTable[c].ping = (int32_t)(clockMs() - hc.pingSentAt);
        hc.unansweredPings = 0;
        notePingMeasured(c, sessionTable[c].ping);
        return;
    case PlayerState: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(PlayerState));
        stampField<&PlayerStateMessage::sessionIndex>(payload, c);
        hc.paceBalance += tickRateRatio;
        if (hostClaimHooks.playerState && !hostClaimHooks.playerState(c, h, payload)) return;
        relayToOthers(c);
        storeMovementTarget(c, decodeMessage<PlayerStateMessage>(payload, payloadLength));
        return;
    }
    case FallDamage: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        receiveFallDamage(payload, payloadLength, h);
        return;
    }
    case WeaponInHand: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(WeaponInHand));
        stampField<&WeaponInHandMessage::humanSlot>(payload, h);
        if (hostClaimHooks.weaponInHand && !hostClaimHooks.weaponInHand(c, h, payload)) return;
        relayToOthers(c);
        receiveWeaponInHand(payload, payloadLength);
        return;
    }
    case WeaponDropped: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(WeaponDropped));
        if (hostClaimHooks.weaponDropped && !hostClaimHooks.weaponDropped(c, h, payload)) return;
        relayToAll();
        receiveWeaponDropped(payload, payloadLength);
        return;
    }
    case Shot: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(Shot));
        stampField<&ShotMessage::team>(payload, humans[h].team);
        stampField<&ShotMessage::shooter>(payload, h);
        if (hostClaimHooks.shot ? !hostClaimHooks.shot(c, h, payload) : humans[h].state == Dead) return;
        relayToAll();
        receiveShot(payload, payloadLength, -1);
        return;
    }
    case ShotgunBlast: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(ShotgunBlast));
        stampField<&ShotgunBlastMessage::shooter>(payload, h);
        if (hostClaimHooks.shotgunBlast ? !hostClaimHooks.shotgunBlast(c, h, payload) : humans[h].state == Dead) return;
        relayToAll();
        receiveShotgunBlast(payload, payloadLength, -1);
        return;
    }
    case GrenadeThrown: {
        int32_t h = sendersHuman(c);
        if (h < 0) return;
        padTo(messageLength(GrenadeThrown));
        stampField<&GrenadeThrownMessage::thrower>(payload, h);
        if (hostClaimHooks.grenadeThrown ? !hostClaimHooks.grenadeThrown(c, h, payload) : humans[h].state == Dead) return;
        relayToAll();
        receiveGrenadeThrown(payload, payloadLength, -1);
        return;
    }
    case MapCheck:
        if ((int16_t)decodeMessage<MapCheckMessage>(payload, payloadLength).checksum != hostMapChecksum) {
            // Said first, so that a player with other files knows why the kick follows.
            char text[128];
            snprintf(text, sizeof text, "your files of %s differ from the host's",
                     validMission(lastMission) ? missionTable[lastMission].title : "this mission");
            sendNotice(c, text, colourWhite);
            logWhite(text);
            hc.suspicion += wrongFilesSuspicion;
            hc.lastReason = KickDataFile;
        }
        return;
    case WeaponTableCheck: {
        WeaponTableCheckMessage m = decodeMessage<WeaponTableCheckMessage>(payload, payloadLength);
        if (ownSeededWeaponChecksum(m.seed) != m.checksum) {
            hc.suspicion += wrongFilesSuspicion;
            hc.lastReason = KickDataParam;
        }
        return;
    }
    case SelfCheckFailed:
        hc.suspicion += wrongFilesSuspicion;
        hc.lastReason = decodeMessage<SelfCheckFailedMessage>(payload, payloadLength).reason;
        return;
    case ModelExtents:
        checkModelExtents(c);
        return;
    case TeamChat: {
        TeamChatMessage m;
        if (!takeChatLine(c, m)) return;
        routeTeamChat(c);
        logWhite(m.text);
        return;
    }
    case TeamWish:
        hc.teamWish = decodeMessage<TeamWishMessage>(payload, payloadLength).team;
        return;
    case EnvIdQuery:
        answerEnvIdQuery(c);
        return;
    case DebugQuery:
        answerDebugQuery(c);
        return;
    default:
        return;
    }
}

// The host's own model sizes; a client whose meshes are more than twice as
// large somewhere sees through walls or is hit where there is nothing.
void checkModelExtents(int32_t c) {
    ModelExtentsMessage m = decodeMessage<ModelExtentsMessage>(payload, payloadLength);
    float largest = 0.0f;
    for (int32_t i = 0; i < modelExtentCount; i++) {
        for (int32_t k = 0; k < 3; k++) {
            float own = modelExtents[i][k];
            float ratio = own != 0.0f ? m.extents[i][k] / own : 0.0f;
            if (ratio > largest) largest = ratio;
        }
    }
    if (largest > modelExtentRatioLimit) {
        hostConnections[c].suspicion += wrongFilesSuspicion;
        hostConnections[c].lastReason = KickModel;
    }
}

}  // namespace


bool handleNextMessage(int32_t c) {
    if (!takeMessage(c, payload, &payloadLength, &kind)) return false;
    if (payloadLength < 0) payloadLength = 0;
    if (payloadLength > maxPayload) payloadLength = maxPayload;
    handleMessage(c);
    return true;
}

bool closeFilledConnection(int32_t c) {
    // What this tick queued goes out at its end; a client is full when what
    // earlier ticks gave it still waits.
    if (outgoingBacklog(c) >= backlogLimitMessages || connectionFilled(c)) {
        strcpy(hostConnections[c].quitReason, "(fill)");
        markConnectionClosing(c);
        return true;
    }
    return false;
}

void pingConnection(int32_t c) {
    HostConnection& hc = hostConnections[c];
    if ((frameCount + pingStaggerTicks * c) % pingPeriodTicks == 0) {
        if (connStatus(c) == ConnOpen && hc.unansweredPings >= unansweredPingLimit) {
            strcpy(hc.quitReason, "(timeout)");
            markConnectionClosing(c);
        }
        hc.unansweredPings += 1;
        uint8_t out[sessionTableLength];
        int32_t n = encodePing(out, sessionTable, playerSlots());
        sendMessage(out, n, Ping, c);
        hc.pingSentAt = clockMs();
    }
}

namespace {

void announceLeave(int32_t c) {
    HostConnection& hc = hostConnections[c];
    SessionEntry& e = sessionTable[c];
    char text[160];
    if (hc.suspicion >= namedLeaveSuspicion && hc.suspicion < kickSuspicion) {
        snprintf(text, sizeof text, "%s quit %s %02X-%02X-%02X", e.name, hc.quitReason,
                 hc.envIdOf[0], hc.envIdOf[1], hc.envIdOf[2]);
    } else {
        snprintf(text, sizeof text, "%s quit %s", e.name, hc.quitReason);
    }
    LogEvent left{.kind = "quit", .slot = c, .name = e.name, .otherSlot = -1, .otherName = nullptr,
                  .reason = hc.quitReason[0] ? hc.quitReason : nullptr};
    beginLogEvent(&left);
    announce(text, colourGreen);
    endLogEvent();
    int32_t h = entryHuman(c);
    if (h >= 0 && humans[h].controller == c) {
        humans[h].state = Empty;
        broadcastRecord(PlayerLeftMessage{.humanSlot = (int16_t)h}, c);
    }
    memset(e.name, 0, sizeof e.name);
    strcpy(e.name, "<none>");
    e.ping = -1;
    e.active = 0;
    e.listColour = colourFreeEntry;
}

// Not-yet-joined connections other than c from c's address.
int32_t othersWaitingFrom(int32_t c, int32_t slots) {
    NetAddress address = peerNetAddress(c);
    int32_t waiting = 0;
    for (int32_t j = 0; j <= slots; j++) {
        if (j == c || connStatus(j) != ConnOpen || !hostConnections[j].openSeen) continue;
        if (sessionTable[j].active && j != slots) continue;
        if (sameNetAddress(peerNetAddress(j), address)) waiting += 1;
    }
    return waiting;
}

}  // namespace

bool closeIdleConnection(int32_t c, int32_t slots) {
    HostConnection& hc = hostConnections[c];
    uint32_t now = clockMs();
    if (!hc.openSeen) {
        hc.openSeen = 1;
        hc.openedAt = now;
        if (waitingLimited(peerNetAddress(c)) && othersWaitingFrom(c, slots) >= waitingPerAddress) {
            markConnectionClosing(c);
            return true;
        }
    }
    bool joined = c != slots && sessionTable[c].active;
    if (!joined && now - hc.openedAt >= joinRequestWaitMs) {
        markConnectionClosing(c);
        return true;
    }
    return false;
}

void endHostConnection(int32_t c, int32_t slots) {
    HostConnection& hc = hostConnections[c];
    // A player who closed the connection himself may have said
    // something last; what the host decided to cut off says nothing.
    if (c != slots && sessionTable[c].active && hc.closeAfterFlush == 0 && hc.quitReason[0] == 0 &&
        !connectionFilled(c)) {
        while (handleNextMessage(c)) {
        }
    }
    // A send to this client may have given up on it earlier in this
    // step, while another connection's message was relayed.
    if (connectionFilled(c) && hc.quitReason[0] == 0) strcpy(hc.quitReason, "(fill)");
    if (c != slots && sessionTable[c].active) announceLeave(c);
    closeConnection(c);
    hc.closeAfterFlush = 0;
    hc.openSeen = 0;
}

void announceShutdown() {
    if (netRole != RoleHost || netState != NetUp) return;
    announce("server shutting down", colourWhite);
    uint32_t start = clockMs();
    for (;;) {
        bool sent = true;
        for (int32_t c = 0; c < connectionSlots; c++)
            if (connStatus(c) == ConnOpen && !connectionFlushed(c)) sent = false;
        if (sent || clockMs() - start >= 1000) break;
        sleepMs(2);
    }
    // The clients' threads take the notice off their sockets before the
    // close can overtake it.
    sleepMs(50);
}
