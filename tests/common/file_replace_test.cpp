// Writing a file whole: the new bytes or the old file, and no temporary left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/file_replace.h"

namespace fs = std::filesystem;

namespace {

// Runs replaceFile on real files in a scratch directory and judges it from outside, by reading the
// bytes back and counting directory entries. The fixture empties that directory before a test and
// deletes it after; the process id in its name keeps parallel runs apart. One entry left after a
// call, successful or failed, means no temporary stayed beside the target.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int32_t entries(const fs::path& dir) {
    int32_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.exists() ? 1 : 0;
    return n;
}

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("korvane_replace_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileReplace, ReplacesTheWholeFileAndLeavesOnlyIt) {
    fs::path path = dir / "config.dat";
    std::ofstream(path) << std::string(100, 'o');
    // The count of 9 takes in the zero after "new" (3 + 1 + 5); without it the string would end
    // there. Being shorter than the 100 old bytes, it also exposes a leftover tail.
    std::string bytes("new\0bytes", 9);
    ASSERT_TRUE(replaceFile(path.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(entries(dir), 1);
    ASSERT_TRUE(replaceFile(path.c_str(), "", 0));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(entries(dir), 1);
}

TEST_F(FileReplace, AFailedRenameKeepsWhatWasThereAndRemovesTheTemporary) {
    // A directory by the name: the temporary is written but cannot take its place.
    fs::path path = dir / "settings.txt";
    fs::create_directories(path / "inside");
    errno = 0;
    EXPECT_FALSE(replaceFile(path.c_str(), "x", 1));
    EXPECT_NE(errno, 0);
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_EQ(entries(dir), 1) << "the temporary is gone";
    errno = 0;
    EXPECT_FALSE(replaceFile((dir / "missing" / "config.dat").c_str(), "x", 1));
    EXPECT_EQ(errno, ENOENT);
    // errno still holds ENOENT here, so ENAMETOOLONG can only come from this call.
    EXPECT_FALSE(replaceFile((std::string(5000, 'a')).c_str(), "x", 1)) << "a name too long for its temporary";
    EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
