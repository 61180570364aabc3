#pragma once
// Tests that start the built-in missions from the build's run directory, as
// the headless game runs there: skipped when the data tree is not built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/game_state.h"

template <typename Base = ::testing::Test>
class InRunDirectory : public Base {
protected:
    std::string savedCwd;
    void SetUp() override {
        std::string probe = std::string(KORVANE_RUN_DIR) + "/data/map1/temp.bd1";
        if (access(probe.c_str(), R_OK) != 0) GTEST_SKIP() << "no built-in data tree at " << KORVANE_RUN_DIR;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        savedCwd = buf;
        ASSERT_EQ(chdir(KORVANE_RUN_DIR), 0);
        headlessRun = 1;
        running = 1;
        replayMode = 0;
    }
    void TearDown() override {
        if (!savedCwd.empty()) { ASSERT_EQ(chdir(savedCwd.c_str()), 0); }
    }
};
