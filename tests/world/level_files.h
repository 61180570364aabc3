/*
 * Turns lists of blocks and points into the bytes the loaders read, and provides a fixture that
 * owns a temporary directory for them. A test builds the bytes, write puts them under dir, and a
 * loader reads them into the game globals; loadBlocks does all of this for blocks. SetUp has to
 * run first because it creates dir, and TearDown leaves the directory before deleting it.
 */
#pragma once
// Builders for small block, point and briefing files, written into a fresh
// directory per test so that the loaders read real files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/game_state.h"
#include "world/block_geometry.h"
#include "world/points.h"
#include "tests/support/block_box.h"

// A storedCount of -1 stores the real list size; another value goes into the file as given, so the
// count can disagree with the blocks that follow. With one block, 5 stores 5 and -3 stores -3.
// Names past the tenth are dropped, and one that fills its field has no ending zero.
inline std::vector<uint8_t> blockFile(const std::vector<Block>& list, int storedCount = -1,
                                      const std::vector<std::string>& names = {}) {
    std::vector<uint8_t> out(blockNamesSize + 2, 0);
    for (size_t k = 0; k < names.size() && k < 10; k++)
        memcpy(&out[k * textureNameSize], names[k].data(),
               names[k].size() < (size_t)textureNameSize ? names[k].size() : textureNameSize);
    int16_t count = (int16_t)(storedCount >= 0 ? storedCount : (int)list.size());
    if (storedCount < -1) count = (int16_t)storedCount;
    memcpy(&out[blockNamesSize], &count, 2);
    for (const Block& b : list) {
        // Copies the struct's memory as it is, so the layout of Block has to equal the file
        // layout.
        const uint8_t* p = (const uint8_t*)&b;
        out.insert(out.end(), p, p + sizeof b);
    }
    return out;
}

// A point in file units.
inline Point filePoint(float x, float y, float z, float angle, int kind, int p1, int p2, int label) {
    return Point{x, y, z, angle, (int8_t)kind, (int8_t)p1, (int8_t)p2, (uint8_t)label};
}

inline std::vector<uint8_t> pointFile(const std::vector<Point>& list, int storedCount = -1) {
    int16_t count = (int16_t)(storedCount >= 0 ? storedCount : (int)list.size());
    if (storedCount < -1) count = (int16_t)storedCount;
    std::vector<uint8_t> out(2);
    memcpy(&out[0], &count, 2);
    for (const Point& p : list) {
        const uint8_t* b = (const uint8_t*)&p;
        out.insert(out.end(), b, b + sizeof p);
    }
    return out;
}

// A fresh directory (with trailing slash) under the test's temporary area.
class TempDirTest : public ::testing::Test {
protected:
    std::string dir;
    std::string savedCwd;  // set while the test runs inside dir

    void SetUp() override {
        headlessRun = 1;
        running = 1;
        std::string base = ::testing::TempDir() + "korvane_world_XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer with an ending
        // zero.
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back(0);
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = std::string(buf.data()) + "/";
    }
    void TearDown() override {
        if (!savedCwd.empty()) {
            EXPECT_EQ(chdir(savedCwd.c_str()), 0);
        }
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }
    // Makes dir the run directory with an empty data/MAP/ mission directory in
    // it; TearDown goes back.
    void enterAsRunDirectory(const std::string& map) {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        mkdir((dir + "data").c_str(), 0755);
        mkdir((dir + "data/" + map).c_str(), 0755);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Set only after chdir worked, so TearDown goes back only if the directory was really
        // changed.
        savedCwd = buf;
    }
    std::string writeText(const std::string& name, const std::string& text) {
        return write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void loadBlocks(const std::vector<Block>& list) {
        write("temp.bd1", blockFile(list));
        ASSERT_TRUE(loadBlockFile(dir.c_str(), "temp.bd1"));
    }
};
