// The start-up fills every hook table, entry by entry, with the functions of
// the rooms above: none is left at its do-nothing stand-in.
#include <gtest/gtest.h>

#include "app/options_view.h"
#include "app/room_hooks.h"
#include "app/score_file.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "net/session.h"
#include "platform/window.h"
#include "render/scene.h"
#include "hud/screens.h"
#include "replay/replay.h"
#include "sound/sound.h"
#include "world/mission_resources.h"

namespace {

TEST(RoomHooks, StartUpFillsEveryEntryWithTheRoomsAbove) {
    const MissionResources before = missionResources;
    const SoundCalls soundsBefore = soundCalls;
    const ScreenHooks screensBefore = screenHooks;
    const SessionHooks sessionBefore = sessionHooks;
    connectRoomHooks();
    const MissionResources& m = missionResources;
    EXPECT_EQ(m.releaseLevelResources, &releaseLevelResources);
    EXPECT_EQ(m.loadLevelTextures, &loadLevelTextures);
    EXPECT_EQ(m.uploadLevelVertices, &uploadLevelVertices);
    EXPECT_EQ(m.releaseSkyTexture, &releaseSkyTexture);
    EXPECT_EQ(m.loadSkyTexture, &loadSkyTexture);
    EXPECT_EQ(m.releaseSkinTextures, &releaseSkinTextures);
    EXPECT_EQ(m.loadSkinTexture, &loadSkinTexture);
    EXPECT_EQ(m.centreCursor, &centreMouseCursor);
    EXPECT_NE(m.showFileError, noMissionResources.showFileError);
    EXPECT_EQ(soundCalls.playAt, &playSoundAt);
    EXPECT_EQ(screenHooks.drawOverScreens, &drawOptionsScreen);
    EXPECT_EQ(sessionHooks.clientSessionEnded, &writeScoreFile);
    EXPECT_EQ(sessionHooks.recordSessionTable, &recordSessionTable);
    EXPECT_EQ(sessionHooks.playbackStep, &playbackStep);
    missionResources = before;
    soundCalls = soundsBefore;
    screenHooks = screensBefore;
    sessionHooks = sessionBefore;
}

TEST(RoomHooks, StartUpPutsTheNetworkSendersIntoTheSimulationsTable) {
    const SentMessages before = sentMessages;
    sentMessages = noSentMessages;
    connectRoomHooks();
    const SentMessages& s = sentMessages;
    const SentMessages& none = noSentMessages;
    EXPECT_NE(s.shot, none.shot);
    EXPECT_NE(s.shotgunBlast, none.shotgunBlast);
    EXPECT_NE(s.grenadeThrown, none.grenadeThrown);
    EXPECT_NE(s.weaponDropped, none.weaponDropped);
    EXPECT_NE(s.weaponInHand, none.weaponInHand);
    EXPECT_NE(s.fallDamage, none.fallDamage);
    EXPECT_NE(s.hitReport, none.hitReport);
    EXPECT_NE(s.articleBroken, none.articleBroken);
    EXPECT_NE(s.wallMarkMade, none.wallMarkMade);
    EXPECT_NE(s.grenadeBurst, none.grenadeBurst);
    EXPECT_NE(s.weaponPickedUp, none.weaponPickedUp);
    sentMessages = before;
}

TEST(RoomHooks, BeforeStartUpAMissionFileErrorStillReachesStandardError) {
    const MissionResources before = missionResources;
    missionResources = noMissionResources;
    testing::internal::CaptureStderr();
    missionResources.showFileError("point data open failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: point data open failed\n");
    missionResources = before;
}

}  // namespace
