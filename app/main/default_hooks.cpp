// Defaults for the hooks of the tick and of start-up and shutdown. Each is
// weak: the room that implements a step overrides it, and a step without an
// implementation does nothing. This library is linked after every room.
#include <cstdint>

#include "common/game_state.h"

#include "app/mission_menu.h"
#include "app/score_file.h"
#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/server_console.h"
#include "fx/bullets.h"
#include "fx/effects.h"
#include "fx/fx_tables.h"
#include "fx/grenades.h"
#include "fx/wall_marks.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "net/ban_list.h"
#include "net/session.h"
#include "net/transport.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "replay/replay.h"
#include "sim/auto_player.h"
#include "sim/cameras.h"
#include "sim/ground_weapons.h"
#include "sim/humans.h"
#include "sound/sound.h"
#include "world/articles.h"

// The linker prefers an ordinary definition over a weak one. An override must match the parameter
// types exactly: in C++ a different signature is another function, and the default would stay in
// use.
#define WEAK __attribute__((weak))

// True here and in loadModels and loadSoundLibrary lets startUp carry on; false would end it.
WEAK bool createRenderer() { return true; }
WEAK bool loadModels() { return true; }
WEAK void releaseModels() {}
WEAK void releaseRenderer() {}
WEAK void drawFrame() {}

WEAK bool loadSoundLibrary() { return true; }
WEAK void initSound() {}
// Needs a body even when silent, because connectRoomHooks stores its address in soundCalls.
WEAK void playSoundAt(float, float, float, int, int) {}
WEAK void shutDownSound() {}

// A weak variable gives the shared state its storage, so code that reads netState links without a
// network implementation.
WEAK volatile int32_t netState = 0;
WEAK void resetNetwork() { netState = 0; }
WEAK void startNetwork(int32_t) {}
WEAK void stopNetwork() {}
WEAK void resetConnection(int32_t) {}

WEAK void resetSession() {}
WEAK void networkStep() {}
WEAK void moveRemoteHumans() {}
WEAK void reportOwnHuman() {}
WEAK void handleDeaths() {}
WEAK void checkWipeOut() {}
WEAK void startMatch() {}
WEAK void broadcastMissionEnd() {}
WEAK void loadBanList() {}
WEAK void saveBanList() {}

WEAK void updateHumans() {}
// Agrees with humanIsGone below: no slot is in play. A client's runTick therefore picks
// freeCamera, and chooseSpectatorSlot uses up its 26 draws and keeps the last slot.
WEAK bool humanIsActive(int) { return false; }
WEAK bool humanIsGone(int) { return true; }
WEAK float cameraX = 0, cameraY = 0, cameraZ = 0, cameraYaw = 0, cameraPitch = 0;
WEAK void followCamera() {}
WEAK void freeCamera() {}
WEAK void runAutomaticPlayer() {}
WEAK void updateGroundWeapons() {}

WEAK void clearFxTables() {}
WEAK void updateEffects() {}
WEAK void updateWallMarks() {}
WEAK void updateBullets() {}
WEAK void updateGrenades() {}
WEAK void updateArticles() {}

WEAK void runMissionMenu() {}
WEAK void writeScoreFile() {}
WEAK void chatKeys() {}
WEAK void pollServerConsole() {}
WEAK void readCommandFile() {}
WEAK void runCommand() {}
WEAK void startPlayback() {}
WEAK void stopRecording() {}
WEAK void endPlayback() {}
// Not an empty body: netRole is left at -1, so the caller finds a definite value instead of an
// earlier role.
WEAK void runNetworkDialog() { netRole = -1; }
WEAK void saveFetchCountdown() {}
WEAK void removeFromLobby() {}
WEAK void startAnnouncer() {}
WEAK void requestScreenshotAtTick(int, const char*) {}
