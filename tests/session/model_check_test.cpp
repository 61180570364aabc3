// The host's check of its players' model sizes, on a dedicated host without
// a window: its own sizes come from the model files, so a player whose
// meshes are more than twice as large is kicked, while one that reports
// nothing (all zeros) or the true sizes plays on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/protocol.h"
#include "tests/net/net_test_peer.h"
#include "tests/support/game_process.h"
#include "world/model_files.h"

namespace {

struct ExtentCase {
    const char* name;
    float scale;  // of the true sizes; 0 sends zeros
    bool kicked;
};

class ModelCheck : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(ModelCheck, OversizedModelsAreKickedWithoutARenderer) {
    const ExtentCase& k = GetParam();
    std::filesystem::path dir = freshRunDir("korvane_models");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    measureModels();  // the sizes of the data tree the host reads too
    ASSERT_GT(modelExtents[0][1], 0.0f) << "no model files in " << dir;
    int port = freeShortPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port)});
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);

    int fd = rawConnect(port);
    ASSERT_GE(fd, 0);
    uint8_t out[messageLength(ModelExtents)];
    const uint8_t id[3] = {0x31, 0x32, 0x33};
    int32_t n = encodeMessage(out, joinRequestMessage(k.name, ownWeaponChecksum(), id));
    ASSERT_TRUE(writeFrame(fd, JoinRequest, out, n));
    ASSERT_TRUE(waitForOutput(host, std::string(k.name) + " join", 1, 10000)) << gameOutput(host);
    ModelExtentsMessage reported;
    for (int s = 0; s < modelExtentCount; s++)
        for (int a = 0; a < 3; a++) reported.extents[s][a] = modelExtents[s][a] * k.scale;
    n = encodeMessage(out, reported);
    ASSERT_TRUE(writeFrame(fd, ModelExtents, out, n));
    std::string kick = std::string(k.name) + " auto kicked (model)";
    if (k.kicked) {
        EXPECT_TRUE(waitForOutput(host, kick, 1, 10000)) << gameOutput(host);
    } else {
        // Long enough for the check and the kick that would follow it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(gameOutput(host).find("auto kicked"), std::string::npos) << gameOutput(host);
    }
    close(fd);
    EXPECT_EQ(stopGame(host), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelCheck,
                         ::testing::Values(ExtentCase{"giant", 3.0f, true}, ExtentCase{"honest", 1.0f, false},
                                           ExtentCase{"silent", 0.0f, false}),
                         [](const ::testing::TestParamInfo<ExtentCase>& i) { return std::string(i.param.name); });

}  // namespace
