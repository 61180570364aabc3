// The client's session: joining, following the host's word, reporting its
// own human, giving its weapons up at death, and the periodic checks.
#include <cstdio>
#include <cstring>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/random.h"
#include "net/identity.h"
#include "net/match_clock_view.h"
#include "net/protocol.h"
#include "net/self_check.h"
#include "net/session.h"
#include "net/session_apply.h"
#include "net/session_internal.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/briefing.h"
#include "world/mission_table.h"
#include "world/model_files.h"

// clientStep drains connection 0 into one shared payload buffer and hands each message to
// handleClientMessage, which deals with session messages in any state and with world messages only
// during play. Welcome fixes sessionIndex, the session table ties that index to a human, and
// ownHuman joins the two; its answer decides which messages concern this player and what may be
// reported. The session table therefore has to arrive before MissionStart, or startClientMatch
// would look up an outdated seat.
static_assert(modelExtentCount == modelSlotCount, "one extent per model slot travels");

namespace {

// Filled anew by each takeMessage call, together with the length and kind below, so nothing may
// rely on its contents beyond the message being handled.
uint8_t payload[maxPayload];
int32_t payloadLength;
uint8_t kind;

void sendModelExtents() {
    uint8_t out[modelExtentsLength];
    int32_t n = encodeModelExtents(out, modelExtents);
    sendMessage(out, n, ModelExtents, 0);
}

// Runs only for our own human, so each drop is sent by one client. The host relays WeaponDropped
// back to its sender too, so our own item comes in through receiveWeaponDropped and is not created
// here.
void giveUpWeapons(int32_t h) {
    Human& me = humans[h];
    uint8_t out[weaponDroppedLength];
    for (int32_t s = 0; s < 2; s++) {
        if (me.weapon[s] == 0) continue;
        // Whole degrees turned into radians: a draw of 90 gives about 1.571.
        float yaw = (float)gameRandMod(360) * 0.017453289f;
        float moveYaw = (float)gameRandMod(360) * 0.017453289f;
        // Draws of 0 to 9 give 0.03 to 0.12, so the speed is never zero; velY runs from 0 to 0.19.
        float speed = (float)gameRandMod(10) * 0.01f + 0.03f;
        float velY = (float)gameRandMod(20) * 0.01f;
        int32_t itemId = randomTag();
        int32_t n = encodeWeaponDropped(out, me.x, me.y + 1.6f, me.z, yaw, (uint8_t)me.weapon[s],
                                        me.magazine[s], me.reserve[s], moveYaw, speed, velY, itemId);
        sendMessage(out, n, WeaponDropped, 0);
        me.weapon[s] = 0;
    }
    // The weapon slots have just changed by the rules of the game, so the reference is taken
    // again; against the old one the check in clientStep could report a failure.
    takeSelfCheckReference(h);
    int32_t n = encodeWeaponInHand(out, 0, (uint8_t)h);
    sendMessage(out, n, WeaponInHand, 0);
}

void handleClientMessage() {
    switch (kind) {
    case Welcome: {
        WelcomeMessage m = decodeWelcome(payload, payloadLength);
        // A Welcome with values outside the table is dropped whole: sessionIndex stays as it was,
        // and neither extents nor wish go out.
        if (m.sessionIndex < 0 || m.sessionIndex >= sessionCount) return;
        if (m.maxPlayers < 1 || m.maxPlayers > sessionCount) return;
        sessionIndex = m.sessionIndex;
        maxPlayers = m.maxPlayers;
        sendModelExtents();
        // Wish 1 means team 0 and wish 2 means team 1. It waits for Welcome because the host
        // zeroes the wish while admitting, so one sent earlier would be lost.
        if (joinTeamWish == 1 || joinTeamWish == 2) {
            uint8_t out[16];
            int32_t n = encodeTeamWish(out, joinTeamWish);
            sendMessage(out, n, TeamWish, 0);
        }
        return;
    }
    case Notice: {
        NoticeMessage m = decodeNotice(payload, payloadLength);
        logLine(m.text, m.colour);
        // The host sends the time limit and the remaining time as notice text, so the clock gets
        // to read each notice.
        readClockNotice(m.text);
        return;
    }
    case SessionTable:
        decodeSessionEntries(payload, payloadLength, sessionTable);
        return;
    case Chat:
    case TeamChat:
        logWhite(decodeChat(payload, payloadLength).text);
        return;
    case Ping:
        // The host times the round trip up to this empty reply, so it goes out before the table
        // that came with the Ping is decoded.
        sendMessage(nullptr, 0, Pong, 0);
        decodeSessionEntries(payload, payloadLength, sessionTable);
        return;
    case MissionStart: {
        MissionStartMessage m = decodeMissionStart(payload, payloadLength);
        if (validMission(m.mission)) {
            startClientMatch(m.mission);
        } else {
            // A mission the host has and we do not: we watch from the menu.
            char text[64];
            snprintf(text, sizeof text, "mission %d is not installed here", (int)m.mission);
            logWhite(text);
        }
        return;
    }
    case MissionEnd:
        returnToMissionSelect();
        return;
    default:
        break;
    }
    // The world messages only mean something inside a mission.
    if (gameState != Playing) return;
    int32_t own = ownHuman();
    switch (kind) {
    case PlayerState: {
        PlayerStateMessage m = decodePlayerState(payload, payloadLength);
        // Our own position is decided here and sent by reportOwnHuman; an echo of it would set a
        // target that is already out of date.
        if (m.sessionIndex >= sessionCount || (int32_t)m.sessionIndex == sessionIndex) return;
        storeMovementTarget(m.sessionIndex, m);
        return;
    }
    case WeaponInHand: {
        // Our own hand is ours to say; an echo would undo a newer change.
        if (payloadLength >= weaponInHandLength && decodeWeaponInHand(payload, payloadLength).humanSlot == own) return;
        receiveWeaponInHand(payload, payloadLength);
        return;
    }
    case WeaponDropped: receiveWeaponDropped(payload, payloadLength); return;
    case WeaponPickedUp:
        receiveWeaponPickedUp(payload, payloadLength, own);
        // The pickup may have been ours and changed our weapons, which the self check has to
        // accept from now on.
        if (own >= 0) takeSelfCheckReference(own);
        return;
    case Shot: receiveShot(payload, payloadLength, own); return;
    case HitReport: receiveHitReport(payload, payloadLength); return;
    case GrenadeThrown: receiveGrenadeThrown(payload, payloadLength, own); return;
    case GrenadeBurst: receiveGrenadeBurst(payload, payloadLength); return;
    case ArticleBroken: applyArticleBroken(payload, payloadLength); return;
    case PlayerLeft: applyPlayerLeft(payload, payloadLength); return;
    case ShotgunBlast: receiveShotgunBlast(payload, payloadLength, own); return;
    case WallMarkMade: receiveWallMarkMade(payload, payloadLength); return;
    case Death: {
        int32_t h = applyDeath(payload, payloadLength);
        if (h >= 0 && h == own) giveUpWeapons(h);
        return;
    }
    default:
        return;
    }
}

}  // namespace

// Negative when no human is ours, as in playback, where nothing may be reported for anyone. Test
// the result before indexing humans with it.
int32_t ownHuman() {
    if (replayMode == ReplayPlayback) return -1;
    return entryHuman(sessionIndex);
}

void sendJoinRequest() {
    uint8_t out[joinRequestLength];
    const uint8_t* id = computeEnvId();
    int32_t n = encodeJoinRequest(out, protocolVersion, configPlayerName(), ownWeaponChecksum(), id);
    sendMessage(out, n, JoinRequest, 0);
}

void clientStep() {
    while (takeMessage(0, payload, &payloadLength, &kind)) {
        if (payloadLength < 0) payloadLength = 0;
        if (payloadLength > maxPayload) payloadLength = maxPayload;
        handleClientMessage();
    }
    if (frameCount % 167 == 0) postMessage(nullptr, 0, KeepAlive, 0);
    if (gameState == Playing) runShownClock();
    if (gameState == Playing && replayMode != ReplayPlayback) {
        int32_t own = ownHuman();
        if (own >= 0 && !selfCheckHolds(own)) {
            uint8_t out[selfCheckFailedLength];
            int32_t n = encodeSelfCheckFailed(out, KickMemory);
            sendMessage(out, n, SelfCheckFailed, 0);
        }
        // The host computes the checksum from the same seed and compares. A fresh seed from 0 to
        // 9999 varies the expected answer between checks.
        if (frameCount % 2000 == 0) {
            uint16_t seed = (uint16_t)gameRandMod(10000);
            uint8_t out[weaponTableCheckLength];
            int32_t n = encodeWeaponTableCheck(out, seed, ownSeededWeaponChecksum(seed));
            postMessage(out, n, WeaponTableCheck, 0);
        }
    }
}

// The caller must have validated the mission, since it indexes missionTable here without a test.
void startClientMatch(int32_t mission) {
    currentMission = mission;
    startShownClock();
    loadBriefing();
    startMission();
    // Has to follow startMission, which sets up the humans that the controllers are assigned to;
    // the loop below then empties those nobody controls.
    rebuildControllers();
    for (int32_t h = 0; h < humanCount; h++) {
        if (humans[h].controller == -1) humans[h].state = Empty;
    }
    setTargetsFromHumans();
    int32_t own = ownHuman();
    // Without a seat localSlot keeps its value. With one the two must agree, because
    // reportOwnHuman stays silent when they differ.
    if (own >= 0) localSlot = own;
    char text[128];
    snprintf(text, sizeof text, "START - %s", missionTable[mission].title);
    logLine(text, colourMagenta);
    if (replayMode != ReplayPlayback && own >= 0) {
        if (humans[own].team == 0) logLine("you are RED team", colourRed);
        else logLine("you are BLUE team", colourBlue);
    }
    if (own >= 0) takeSelfCheckReference(own);
    // The host takes its own checksum after startMission and compares 16 bits, so this one also
    // has to come from a freshly started mission.
    uint8_t out[mapCheckLength];
    int32_t n = encodeMapCheck(out, (uint16_t)computeMapChecksum());
    sendMessage(out, n, MapCheck, 0);
}

// The host expects one report every 6 frames: each adds tickRateRatio to the sender's pace
// balance, every sixth host frame takes 1 off, and above 14 suspicion grows. Reporting more often
// would end in a kick.
void reportOwnHuman() {
    if (frameCount % 6 != 0) return;
    int32_t own = ownHuman();
    if (own < 0 || own != localSlot) return;
    const Human& h = humans[own];
    if (h.state == Dead || h.state == Empty) return;
    uint8_t out[playerStateLength];
    int32_t n = encodePlayerState(out, h.x, h.y, h.z, h.yaw, h.pitch, h.bodyYaw,
                                  h.state == Reloading, h.animKind, h.animStep,
                                  (uint8_t)sessionIndex);
    sendMessage(out, n, PlayerState, 0);
}
