/*
 * Feeds readConfig short, overlong and missing files and checks the global configImage it fills,
 * then sets single key codes in that image to check what boundKey returns for them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/config_file.h"
#include "common/config_image.h"
#include "common/game_state.h"

static std::string writeFile(const std::string& bytes) {
    char path[] = "/tmp/korvane_config_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    return path;
}

TEST(ReadConfig, ShortFileLeavesTheRestZero) {
    headlessRun = 1;
    // Filled with a non-zero pattern, so the zeros expected below can only come from readConfig.
    memset(configImage, 0xAB, sizeof configImage);
    std::string path = writeFile(std::string("\x05\x06\x07", 3));
    ASSERT_TRUE(readConfig(path.c_str()));
    EXPECT_EQ(configImage[0], 5);
    EXPECT_EQ(configImage[2], 7);
    for (int i = 3; i < configSize; i++) EXPECT_EQ(configImage[i], 0) << i;
    unlink(path.c_str());
}

TEST(ReadConfig, NameAlwaysEndsAtTheLastByteAndLongFilesAreCut) {
    headlessRun = 1;
    // The name starts at byte 26. Of the 40 letters, 20 fit in bytes 26 to 45, and byte 46 must
    // stay the terminator.
    std::string bytes(26, '\0');
    bytes += std::string(40, 'N');  // longer than the image
    std::string path = writeFile(bytes);
    ASSERT_TRUE(readConfig(path.c_str()));
    EXPECT_EQ(configImage[46], 0);
    EXPECT_EQ(strlen(configPlayerName()), 20u);
    unlink(path.c_str());
}

TEST(ReadConfig, MissingFileFails) {
    headlessRun = 1;
    EXPECT_FALSE(readConfig("/nonexistent/config.dat"));
}

TEST(BoundKey, CodesOf75AndMoreNameNoKey) {
    configImage[CfgFire] = 18;
    EXPECT_EQ(boundKey(CfgFire), 0x01);
    // 74 is the last code that yields a key; 75 is the first that gives 0.
    configImage[CfgFire] = 74;
    EXPECT_EQ(boundKey(CfgFire), 0x6E);
    for (int code : {75, 100, 255}) {
        configImage[CfgFire] = (uint8_t)code;
        EXPECT_EQ(boundKey(CfgFire), 0) << code;
    }
}
