#include "app/main_loop.h"

#include <csignal>
#include <cstring>
#include <ctime>

#include "app/escape_prompt.h"
#include "app/front_end.h"
#include "app/local_input.h"
#include "app/mission_rotation.h"
#include "app/server_metrics.h"
#include "app/service_status.h"
#include "app/tick_pacer.h"
#include "app/tick_timing.h"
#include "app/watching.h"
#include "bot/bot_player.h"
#include "chat/admin_socket.h"
#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/log_file.h"
#include "chat/message_log.h"
#include "chat/server_console.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/network_settings.h"
#include "common/random.h"
#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "lobby/lobby_client.h"
#include "match/host_bots.h"
#include "match/host_match.h"
#include "match/network_step.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/transport.h"
#include "platform/child_process.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "sim/auto_player.h"
#include "sim/bullets.h"
#include "sim/cameras.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/human.h"
#include "sim/humans.h"
#include "sim/position_history.h"
#include "sim/watch_camera.h"
#include "world/articles.h"
#include "world/model_files.h"

static volatile sig_atomic_t stopRequested = 0;
static volatile sig_atomic_t closingRequested = 0;

void requestStop() { stopRequested = 1; }
void requestClosing() { closingRequested = 1; }

// A draining host: once it is closing it leaves the lobby and tells its
// service manager, and it ends as soon as no match runs, before the
// rotation could start another.
static void serviceClosing() {
    if (closingRequested) {
        closingRequested = 0;
        beginClosing();
    }
    if (!hostClosing) return;
    static bool told = false;
    if (!told) {
        told = true;
        withdrawFromLobbySoon();
        tellServiceClosing();
    }
    if (gameState != Playing) {
        logWhite("closing: no match runs, the server ends");
        running = 0;
    }
}

int32_t backToDialog = 0;

bool startUp() {
    seedGameRand((uint32_t)time(nullptr));
    // The pacer's waits draw frames only where a window shows them.
    tickWaitWork = nullptr;
    if (!headlessRun) {
        if (!frontEnd.startDevices()) return false;
    } else {
        // No meshes to draw, but their sizes: the host checks its players'
        // models against them, and a headless client reports them.
        measureModels();
    }
    readCommandFile();
    // Without a window (a dedicated host, a headless bot) no picture shows
    // the tick's phase, so the pacer need not spin for it.
    exactTickPhase = headlessRun ? 0 : 1;
    tickRateRatio = 1.0f;
    autoPlay = 0;
    hudMode = 0;
    showOwnBody = 0;
    clearLog();
    resetNetwork();
    if (replayMode == ReplayPlayback) {
        resetConnection(0);
        netState = NetDown;
        gameState = MissionSelect;
        maxPlayers = 12;
        if (!startPlayback()) return false;
    } else {
        // A host seats a connection only once it asks to join.
        holdJoinersInPool(netRole == RoleHost ? JoinRequest : 0);
        startNetwork(netRole);
        gameState = Waiting;
        logLine(netRole == RoleHost ? "wait..." : "connecting...", 0xFFFF8000u);
    }
    resetSession();
    lastMission = -1;
    backToDialog = 0;
    return true;
}

void runMainLoop() {
    running = 1;
    while (running) {
        if (stopRequested) {
            running = 0;
            break;
        }
        if (frontEnd.pumpEvent()) continue;
        runTick();
    }
}

static void stopLocalMouse() {
    mouseDeltaX = 0;
    mouseDeltaY = 0;
}

static void stopLocalInput() {
    if (validHumanSlot(localSlot)) humans[localSlot].input = 0;
    stopLocalMouse();
}

// Host spectator: every 133 ticks the view jumps to a random human still in play.
static void chooseSpectatorSlot() {
    if (!spectateRandom || frameCount % 133 != 0) return;
    for (int draw = 1; draw <= 26; draw++) {
        localSlot = gameRand() % 13;
        if (draw == 26 || humanIsAliveOrDying(localSlot)) break;
    }
}

// A dedicated host started with a mission begins it once two players are in.
static void autoStartFirstMission() {
    if (autoStartMission < 0 || connectedPlayers < 2) return;
    // A practice host is there for its player: the match waits for him.
    if (practiceHost && hostPeople() < 1) return;
    // With bots, the first match waits until they are all in (a bot that
    // cannot start holds it up for 18 s at most).
    if (hostBotsJoining() && frameCount < 600) return;
    int32_t first = autoStartMission;
    autoStartMission = -1;
    startRotationMission(first);
}

void runWorldSteps() {
    updateWallMarks();
    updateHumans();
    moveRemoteHumans();
    // The host keeps where the bodies stood, for the bullets of shooters who see them late.
    if (netRole == RoleHost) recordPositions();
    if (netRole == RoleClient) reportOwnHuman();
    updateGrenades();
    updateBullets();
    updateGroundWeapons();
    updateArticles();
    if (netRole == RoleHost) {
        handleDeaths();
        checkWipeOut();
    }
}

void catchUpPlayback() {
    for (int32_t ticks = 0; ticks < 200000 && playbackCatchingUp(); ticks++) {
        if (gameState == Playing) updateEffects();
        networkStep();
        if (gameState == Playing) runWorldSteps();
        frameCount += 1;
    }
}

void runTick() {
    bool foreground = frontEnd.readKeys();
    // The tick's messages are written together: a client's at the end of the
    // network step and at the end of the tick, a host's at the end of the
    // tick, one send per connection.
    beginSendingBatch();
    // A paused playback holds the world it shows: nobody moves on by the
    // speed he last had, no smoke rises, until it plays again.
    bool worldHeld = replayMode == ReplayPlayback && replayState.paused;
    // A jump back in a playback plays the ticks before its moment at once;
    // this tick plays the last of them.
    if (playbackCatchingUp()) catchUpPlayback();
    if (gameState == Playing && !worldHeld) updateEffects();
    networkStep();
    serviceRecording();
    tickPartEnds(PartNetwork);
    // A bot has nothing to do without its host: it ends with the connection.
    if (bot.on && netRole == RoleClient && seenNetState == NetDown) running = 0;
    // A player in a window whose connection ended (a kick, a ban, the host's
    // end, a lost link) goes back to the network dialog, which says why.
    if (connectionLost && netRole == RoleClient && !headlessRun && replayMode != ReplayPlayback) {
        backToDialog = 1;
        running = 0;
    }
    // Nor has a practice host without the game that started it.
    if (practiceHost && frameCount % 33 == 0 && parentHasEnded()) running = 0;
    recordMatchesStep();
    frontEnd.takeKeys(foreground);
    if (headlessRun && netRole == RoleHost) pollServerConsole();
    if (netRole == RoleHost) pollAdminSocket();
    if (netRole == RoleHost) {
        serviceClosing();
        serviceStatusStep();
        serviceServerMetrics();
    }
    serviceLogFile();
    bool sampled = false;
    switch (gameState) {
    case MissionSelect:
        frontEnd.menuInput();
        if (netRole == RoleHost) {
            runMissionRotation();
            if (gameState == MissionSelect && deferredStartMission >= 0) {
                char line[32];
                snprintf(line, sizeof line, "start %d", (int)deferredStartMission);
                deferredStartMission = -1;
                runConsoleLine(line);
            }
            if (gameState == MissionSelect) autoStartFirstMission();
        }
        break;
    case Playing:
        if (replayMode == ReplayPlayback) {
            localSlot = 12;
            hudMode = 2;
        }
        if (netRole == RoleClient) {
            if (autoPlay) {
                stopLocalMouse();
                runAutomaticPlayer();
            } else if (bot.on) {
                // The map is built once a mission, not counted as the bot's tick.
                prepareBotMap();
                botWorkBegins();
                runBot();
                botWorkEnds();
            } else if (frontEnd.playerHasKeys(foreground)) {
                frontEnd.steerLocalHuman();
                sampled = true;
            } else {
                // Typing in the chat line, the options screen or working in another window must not
                // leave the human running on the last keys it was given.
                stopLocalInput();
            }
        } else {
            chooseSpectatorSlot();
        }
        if (!worldHeld) runWorldSteps();
        if (replayMode == ReplayPlayback || playbackRun || (netRole == RoleClient && humanIsGone(localSlot))) {
            watchTheMatch(frontEnd.playerHasKeys(foreground));
        } else {
            stopWatching();
            followCamera();
        }
        break;
    default:
        break;
    }
    finishTick();
    endSendingBatch();
    tickPartEnds(PartWorld);
    frontEnd.endTick(sampled);
    tickPartEnds(PartDrawing);
    paceTick();
    measureTickRate();
}

void finishTick() {
    frameCount += 1;
    updateZoomAndMouseScale();
    if (keyPressed(VK_ESCAPE) && escapeConfirmed(frameCount)) {
        if (gameState == MissionSelect || gameState == Waiting || netRole == RoleClient) {
            running = 0;
        } else {
            if (gameState == Playing) broadcastMissionEnd();
            returnToMissionSelect();
        }
    }
}

void shutDown() {
    announceShutdown();
    if (netRole == RoleHost) endHostBots();
    closeAdminSocket();
    if (netRole == RoleHost && replayMode == ReplayRecording) stopRecording();
    finishKeepingRecording();
    if (replayMode == ReplayPlayback) endPlayback();
    stopNetwork();
    if (!headlessRun) frontEnd.stopDevices();
    if (netRole == RoleHost) {
        saveBanList();
        removeFromLobby();
    }
}
