// The start-up fills the tables through which the lower rooms call up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/front_end.h"
#include "app/room_hooks.h"
#include "front/window_hooks.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "hud/screens.h"
#include "net/session.h"
#include "platform/desktop_calls.h"
#include "world/mission_resources.h"

namespace {

// The entries of a hook table, walked as the function pointers it holds, so
// that an entry added to a table is checked without a word changed here.
template <typename Table>
std::vector<uintptr_t> entriesOf(const Table& table) {
    static_assert(std::is_trivially_copyable_v<Table> && std::is_standard_layout_v<Table>);
    static_assert(sizeof(Table) % sizeof(void (*)()) == 0, "a hook table holds function pointers only");
    std::vector<uintptr_t> entries(sizeof(Table) / sizeof(void (*)()));
    memcpy(entries.data(), &table, sizeof(Table));
    return entries;
}

// The entries of `table` that are empty or still the stand-in's.
template <typename Table>
std::vector<size_t> entriesLeftOver(const Table& table, const Table& standIn) {
    std::vector<uintptr_t> now = entriesOf(table), before = entriesOf(standIn);
    std::vector<size_t> left;
    for (size_t i = 0; i < now.size(); i++)
        if (now[i] == 0 || now[i] == before[i]) left.push_back(i);
    return left;
}

std::string listed(const std::vector<size_t>& entries) {
    std::string text;
    for (size_t e : entries) text += " " + std::to_string(e);
    return text;
}

// Every table the game's rooms give a do-nothing stand-in ("extern const T
// noX;" in a header), by type name. Build trees, tests, fuzzers and
// benchmarks are not the game's.
std::set<std::string> tablesWithStandIns() {
    namespace fs = std::filesystem;
    std::set<std::string> types;
    const std::regex standIn(R"(extern\s+const\s+(\w+)\s+no\w+\s*;)");
    const std::set<std::string> notRooms = {"tests", "fuzz", "bench", "docs", "scripts", "cmake", "maps"};
    for (const fs::directory_entry& top : fs::directory_iterator(KORVANE_SOURCE_DIR)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0 || notRooms.count(name)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator m(source.begin(), source.end(), standIn), end; m != end; ++m)
                types.insert((*m)[1]);
        }
    }
    return types;
}

TEST(RoomHooks, AfterStartUpNoEntryOfAnyTableIsEmptyOrItsStandIn) {
    const MissionResources resourcesBefore = missionResources;
    const SoundCalls soundsBefore = soundCalls;
    const ScreenHooks screensBefore = screenHooks;
    const SessionHooks sessionBefore = sessionHooks;
    const SentMessages sentBefore = sentMessages;
    const DesktopCalls desktopBefore = desktopCalls;
    const FrontEnd frontBefore = frontEnd;
    connectRoomHooks();
    connectWindowHooks();
    EXPECT_EQ(listed(entriesLeftOver(missionResources, noMissionResources)), "") << "missionResources";
    EXPECT_EQ(listed(entriesLeftOver(desktopCalls, noDesktopCalls)), "") << "desktopCalls";
    EXPECT_EQ(listed(entriesLeftOver(frontEnd, noFrontEnd)), "") << "frontEnd";
    EXPECT_EQ(listed(entriesLeftOver(soundCalls, noSoundCalls)), "") << "soundCalls";
    EXPECT_EQ(listed(entriesLeftOver(screenHooks, noScreenHooks)), "") << "screenHooks";
    EXPECT_EQ(listed(entriesLeftOver(sessionHooks, noSessionHooks)), "") << "sessionHooks";
    EXPECT_EQ(listed(entriesLeftOver(sentMessages, noSentMessages)), "") << "sentMessages";
    missionResources = resourcesBefore;
    soundCalls = soundsBefore;
    screenHooks = screensBefore;
    sessionHooks = sessionBefore;
    sentMessages = sentBefore;
    desktopCalls = desktopBefore;
    frontEnd = frontBefore;
}

TEST(RoomHooks, WithoutTheWindowTheCoresTablesAreFilledAndTheWindowsLeftAtTheirStandIns) {
    // What the program without a window connects: every table of the rooms
    // it links, and none of the window's, whose stand-ins are its behaviour.
    const SessionHooks sessionBefore = sessionHooks;
    const SentMessages sentBefore = sentMessages;
    const FrontEnd frontBefore = frontEnd;
    const DesktopCalls desktopBefore = desktopCalls;
    frontEnd = noFrontEnd;
    desktopCalls = noDesktopCalls;
    connectRoomHooks();
    EXPECT_EQ(listed(entriesLeftOver(sessionHooks, noSessionHooks)), "") << "sessionHooks";
    EXPECT_EQ(listed(entriesLeftOver(sentMessages, noSentMessages)), "") << "sentMessages";
    EXPECT_EQ(listed(entriesLeftOver(frontEnd, noFrontEnd)), " 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17") << "frontEnd";
    EXPECT_FALSE(frontEnd.hasWindow());
    sessionHooks = sessionBefore;
    sentMessages = sentBefore;
    frontEnd = frontBefore;
    desktopCalls = desktopBefore;
}

TEST(RoomHooks, EveryTableWithAStandInIsCheckedAfterStartUp) {
    // The tables the test above walks; a table given a stand-in elsewhere
    // in the tree must be walked there too.
    const std::set<std::string> checked = {"MissionResources", "SoundCalls", "ScreenHooks", "SessionHooks",
                                           "SentMessages", "DesktopCalls", "FrontEnd"};
    const std::set<std::string> found = tablesWithStandIns();
    EXPECT_EQ(found, checked);
}

TEST(RoomHooks, AnEntryLeftAtItsStandInIsFound) {
    // The walk itself: a table with its second entry copied from the
    // stand-in and its third empty is reported at those two entries.
    const SessionHooks saved = sessionHooks;
    connectRoomHooks();
    SessionHooks partial = sessionHooks;
    sessionHooks = saved;
    partial.recordSessionTable = noSessionHooks.recordSessionTable;
    partial.playbackStep = nullptr;
    EXPECT_EQ(listed(entriesLeftOver(partial, noSessionHooks)), " 1 2");
    EXPECT_EQ(listed(entriesLeftOver(noSessionHooks, noSessionHooks)), " 0 1 2 3");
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
