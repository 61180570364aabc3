// Cutting UTF-8 texts to fit a byte field.
#include <gtest/gtest.h>

#include <string>

#include "common/utf8_text.h"

namespace {

struct PrefixCase {
    const char* text;
    int32_t maxBytes;
    int32_t expected;
};

class Utf8Prefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8Prefix, EndsAtACharacterBoundaryWithinTheRoom) {
    const PrefixCase& k = GetParam();
    EXPECT_EQ(utf8PrefixLength(k.text, k.maxBytes), k.expected) << k.text << " in " << k.maxBytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Prefix,
    ::testing::Values(PrefixCase{"alice", 20, 5},                 // fits as it is
                      PrefixCase{"alice", 5, 5},                  // exactly
                      PrefixCase{"alice", 3, 3},                  // ASCII cut anywhere
                      PrefixCase{"", 4, 0}, PrefixCase{"abc", 0, 0}, PrefixCase{"abc", -1, 0},
                      PrefixCase{"ab\xC3\xA9", 3, 2},             // é (2 bytes) does not fit
                      PrefixCase{"ab\xC3\xA9", 4, 4},
                      PrefixCase{"a\xE2\x82\xAC" "b", 3, 1},      // € (3 bytes) cut before it
                      PrefixCase{"a\xE2\x82\xAC" "b", 4, 4},
                      PrefixCase{"\xF0\x9F\x98\x80x", 3, 0},      // a 4-byte character
                      PrefixCase{"\xF0\x9F\x98\x80x", 4, 4},
                      // Bytes that are no UTF-8: cut where the room ends.
                      PrefixCase{"\x80\x80\x80\x80\x80\x80", 5, 5}));

TEST(Utf8Copy, CopiesTheCutPrefixTerminated) {
    char out[5];
    copyUtf8Prefix(out, sizeof out, "ab\xE2\x82\xAC" "cd");  // room for 4: the € would end at 5
    EXPECT_EQ(std::string(out), "ab");
    copyUtf8Prefix(out, sizeof out, "abcdefg");
    EXPECT_EQ(std::string(out), "abcd");
    copyUtf8Prefix(out, 1, "abc");
    EXPECT_EQ(std::string(out), "");
}

}  // namespace
