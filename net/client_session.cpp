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

// sendModelExtents fills the message with a single memcpy of the field's size, so a change to
// either count has to stop the build.
static_assert(modelExtentCount == modelSlotCount, "one extent per model slot travels");

namespace {

constexpr uint32_t playbackMissionSeed = 0x4B6F7276u;

// The message being handled: clientStep fills these three and handleClientMessage reads them. The
// next takeMessage overwrites them, so a handler must copy what it wants to keep.
uint8_t payload[maxPayload];
int32_t payloadLength;
uint8_t kind;

void sendModelExtents() {
    ModelExtentsMessage m;
    memcpy(m.extents, modelExtents, sizeof m.extents);
    sendRecord(0, m);
}

// Runs when the host's word of our own death arrives. Each slot that holds a weapon is announced
// as a dropped item with a random heading and push, then emptied; weapon 0 means an empty slot.
void giveUpWeapons(int32_t h) {
    Human& me = humans[h];
    for (int32_t s = 0; s < 2; s++) {
        if (me.weapon[s] == 0) continue;
        float yaw = (float)gameRandMod(360) * 0.017453289f;
        float moveYaw = (float)gameRandMod(360) * 0.017453289f;
        // Draws from 0 to 9 give a speed of 0.03 to 0.12.
        float speed = (float)gameRandMod(10) * 0.01f + 0.03f;
        float velY = (float)gameRandMod(20) * 0.01f;
        int32_t itemId = randomTag();
        sendRecord(0, WeaponDroppedMessage{.x = me.x, .y = me.y + 1.6f, .z = me.z, .yaw = yaw,
                                           .weapon = (uint8_t)me.weapon[s], .magazine = me.magazine[s],
                                           .reserve = me.reserve[s], .moveYaw = moveYaw, .speed = speed,
                                           .velY = velY, .itemId = itemId});
        me.weapon[s] = 0;
    }
    // The slots have just changed, so the reference is taken again before clientStep next asks
    // selfCheckHolds.
    takeSelfCheckReference(h);
    sendRecord(0, WeaponInHandMessage{.weapon = 0, .humanSlot = (uint8_t)h});
}

// The first switch handles session messages in any game state; what it does not know falls through
// to the world messages, which need a running mission. The own human is looked up for each
// message, since an earlier one in the same step may have changed the session index or the table.
void handleClientMessage() {
    switch (kind) {
    case Welcome: {
        WelcomeMessage m = decodeMessage<WelcomeMessage>(payload, payloadLength);
        // Both values are checked before either is stored, so a Welcome out of range changes
        // nothing and gets no model extents or team wish in return.
        if (m.sessionIndex < 0 || m.sessionIndex >= sessionCount) return;
        if (m.maxPlayers < 1 || m.maxPlayers > sessionCount) return;
        sessionIndex = m.sessionIndex;
        maxPlayers = m.maxPlayers;
        sendModelExtents();
        if (joinTeamWish == 1 || joinTeamWish == 2) {
            sendRecord(0, TeamWishMessage{.team = joinTeamWish});
        }
        return;
    }
    case Notice: {
        NoticeMessage m = decodeMessage<NoticeMessage>(payload, payloadLength);
        logLine(m.text, m.colour);
        // Notices replayed from a recording are logged and still feed the clock, but do not
        // replace the last notice of a real host.
        if (replayMode != ReplayPlayback) snprintf(lastHostNotice, sizeof lastHostNotice, "%.99s", m.text);
        readClockNotice(m.text);
        return;
    }
    case SessionTable:
        decodeSessionEntries(payload, payloadLength, sessionTable);
        return;
    case Chat:
    case TeamChat:  // laid out as a Chat
        logWhite(decodeMessage<ChatMessage>(payload, payloadLength).text);
        return;
    case Ping:
        // A Ping also carries the session table, in the same layout as SessionTable, so it is
        // answered first and then decoded.
        sendMessage(nullptr, 0, Pong, 0);
        decodeSessionEntries(payload, payloadLength, sessionTable);
        return;
    case MissionStart: {
        MissionStartMessage m = decodeMessage<MissionStartMessage>(payload, payloadLength);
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
        PlayerStateMessage m = decodeMessage<PlayerStateMessage>(payload, payloadLength);
        if (m.sessionIndex >= sessionCount || (int32_t)m.sessionIndex == sessionIndex) return;
        storeMovementTarget(m.sessionIndex, m);
        return;
    }
    case WeaponInHand: {
        // Our own hand is ours to say; an echo would undo a newer change.
        if (payloadLength >= messageLength(WeaponInHand) &&
            decodeMessage<WeaponInHandMessage>(payload, payloadLength).humanSlot == own)
            return;
        receiveWeaponInHand(payload, payloadLength);
        return;
    }
    case WeaponDropped: receiveWeaponDropped(payload, payloadLength); return;
    case WeaponPickedUp:
        receiveWeaponPickedUp(payload, payloadLength, own);
        // Picking up may change what our human carries, so the reference is renewed; otherwise the
        // next self check would compare against the state before it.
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
        // Without a human of our own, own is -1, so h must be tested for being negative first: two
        // values of -1 would otherwise count as our death.
        if (h >= 0 && h == own) giveUpWeapons(h);
        return;
    }
    default:
        return;
    }
}

}  // namespace

// In playback nobody is our own. The -1 makes the callers skip giving up weapons, self checks and
// state reports.
int32_t ownHuman() {
    if (replayMode == ReplayPlayback) return -1;
    return entryHuman(sessionIndex);
}

void sendJoinRequest() {
    sendRecord(0, joinRequestMessage(configPlayerName(), ownWeaponChecksum(), computeEnvId()));
}

// Empties the queue before the periodic work, so that a death or pick-up handled in this step has
// already renewed the reference when the self check runs.
void clientStep() {
    while (takeMessage(0, payload, &payloadLength, &kind)) {
        // The decoders are told this length, so it is held to 0..maxPayload, the size of the
        // buffer.
        if (payloadLength < 0) payloadLength = 0;
        if (payloadLength > maxPayload) payloadLength = maxPayload;
        handleClientMessage();
    }
    if (frameCount % 167 == 0) postMessage(nullptr, 0, KeepAlive, 0);
    if (gameState == Playing) runShownClock();
    if (gameState == Playing && replayMode != ReplayPlayback) {
        int32_t own = ownHuman();
        if (own >= 0 && !selfCheckHolds(own)) {
            sendRecord(0, SelfCheckFailedMessage{.reason = KickMemory});
        }
        if (frameCount % 2000 == 0) {
            // The checksum depends on the seed, so the seed travels with it. The draw comes from
            // the game's own random sequence, and the test for playback above keeps it from
            // shifting the numbers a replay draws.
            uint16_t seed = (uint16_t)gameRandMod(10000);
            postRecord(0, WeaponTableCheckMessage{.seed = seed, .checksum = ownSeededWeaponChecksum(seed)});
        }
    }
}

// The caller must have passed mission through validMission, since it indexes missionTable here.
// Seeding has to come before startMission, or the numbers drawn there would not repeat.
void startClientMatch(int32_t mission) {
    currentMission = mission;
    // A playback draws the same numbers at each start of a mission (where
    // the bodies stand to the hair, how each article will break), so that a
    // match looks alike however often it is played or jumped back in.
    if (replayMode == ReplayPlayback) seedGameRand(playbackMissionSeed + (uint32_t)mission);
    startShownClock();
    loadBriefing();
    startMission();
    rebuildControllers();
    for (int32_t h = 0; h < humanCount; h++) {
        // A human left with controller -1 after rebuildControllers is steered by nobody, so his
        // place is emptied.
        if (humans[h].controller == -1) humans[h].state = Empty;
    }
    // Set once the humans are in place, so that movement starts from this match's positions and
    // not from targets of the last one.
    setTargetsFromHumans();
    int32_t own = ownHuman();
    // One who joined during the match has no human in it: he watches it,
    // and no body of another player is taken for his own.
    if (own >= 0)
        localSlot = own;
    else if (replayMode != ReplayPlayback)
        localSlot = noHumanSlot;
    char text[128];
    snprintf(text, sizeof text, "START - %s", missionTable[mission].title);
    logLine(text, colourMagenta);
    if (replayMode != ReplayPlayback && own >= 0) {
        if (humans[own].team == 0) logLine("you are RED team", colourRed);
        else logLine("you are BLUE team", colourBlue);
    }
    if (own >= 0) takeSelfCheckReference(own);
    // Only the low 16 bits travel. One who merely watches sends it too, as it does not depend on
    // having a human.
    sendRecord(0, MapCheckMessage{.checksum = (uint16_t)computeMapChecksum()});
}

void reportOwnHuman() {
    // One report in 6 frames fits paceCheckTicks in match/moderation.h, which takes one report off
    // the balance every 6 match ticks. At one in 3 frames the balance would grow by one every 6
    // ticks and pass the limit of 14 after about 90.
    if (frameCount % 6 != 0) return;
    int32_t own = ownHuman();
    // Nothing is reported while localSlot is on another human or on none.
    if (own < 0 || own != localSlot) return;
    const Human& h = humans[own];
    if (h.state == Dead || h.state == Empty) return;
    PlayerStateMessage state{.x = h.x, .y = h.y, .z = h.z, .yaw = h.yaw, .pitch = h.pitch,
                             .bodyYaw = h.bodyYaw, .animKind = h.animKind, .animStep = h.animStep,
                             .steps = 0,  // encodePlayerState sends its own
                             .sessionIndex = (uint8_t)sessionIndex};
    uint8_t out[messageLength(PlayerState)];
    // The length sent is the one encodePlayerState returns. Reloading is handed over as a separate
    // argument because the message struct filled above has no field set for it.
    sendMessage(out, encodePlayerState(out, state, h.state == Reloading), PlayerState, 0);
}
