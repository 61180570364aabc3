// UTF-8 texts in byte fields: cutting to fit, decoding, counting characters.
#include <gtest/gtest.h>

#include <cstring>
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

struct DecodeCase {
    const char* bytes;
    int32_t codePoint;  // -1 broken
    int32_t used;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, WholeCharactersAndTheLongestBrokenStarts) {
    const DecodeCase& k = GetParam();
    int32_t used = 0;
    EXPECT_EQ(decodeUtf8(k.bytes, (int32_t)strlen(k.bytes), &used), k.codePoint);
    EXPECT_EQ(used, k.used);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Decode,
    ::testing::Values(DecodeCase{"A", 'A', 1}, DecodeCase{"\xC3\xB6x", 0xF6, 2}, DecodeCase{"\xE2\x82\xAC", 0x20AC, 3},
                      DecodeCase{"\xF0\x9F\x98\x80", 0x1F600, 4}, DecodeCase{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                      DecodeCase{"\x80", -1, 1},              // a stray continuation
                      DecodeCase{"\xC3(", -1, 1},             // a lead without its continuation
                      DecodeCase{"\xE2\x82(", -1, 2},         // two of three
                      DecodeCase{"\xC0\xAF", -1, 1},          // overlong
                      DecodeCase{"\xE0\x80\xAF", -1, 1},      // overlong
                      DecodeCase{"\xED\xA0\x80", -1, 1},      // a surrogate
                      DecodeCase{"\xF4\x90\x80\x80", -1, 1},  // beyond U+10FFFF
                      DecodeCase{"\xF5\x80", -1, 1}, DecodeCase{"\xFF", -1, 1}));

TEST(Utf8Cut, ACharacterCutOffAtTheEndIsDropped) {
    EXPECT_EQ(utf8UncutLength("ab\xE2\x82", 4), 2);
    EXPECT_EQ(utf8UncutLength("ab\xC3", 3), 2);
    EXPECT_EQ(utf8UncutLength("ab\xF0\x9F\x98", 5), 2);
    EXPECT_EQ(utf8UncutLength("ab\xC3\xB6", 4), 4);   // whole
    EXPECT_EQ(utf8UncutLength("ab\x80", 3), 3);       // a stray byte is not a cut character
    EXPECT_EQ(utf8UncutLength("ab\xC3(", 4), 4);
    char line[] = "Gr\xC3\xBC\xC3";
    dropCutCharacter(line);
    EXPECT_STREQ(line, "Gr\xC3\xBC");
}

TEST(Utf8Count, CharactersAndBrokenSequencesCountOneEach) {
    EXPECT_EQ(utf8GlyphCount("J\xC3\xB6rg:Gr\xC3\xBC\xC3\x9F" "e"), 10);
    EXPECT_EQ(utf8GlyphCount("\xC3(\xFF"), 3);
    EXPECT_EQ(utf8GlyphCount(""), 0);
    EXPECT_EQ(utf8LastCharacterLength("Gr\xC3\x9F", 4), 2);
    EXPECT_EQ(utf8LastCharacterLength("a\xE2\x82\xAC", 4), 3);
    EXPECT_EQ(utf8LastCharacterLength("a\xFF", 2), 1);
    EXPECT_EQ(utf8LastCharacterLength("", 0), 0);
    EXPECT_EQ(utf8TypableLength("\xC3\xB6", 2), 2);
    EXPECT_EQ(utf8TypableLength("\t", 1), 0);
    EXPECT_EQ(utf8TypableLength("\xC2\x85", 2), 0);  // a control character of Latin-1
    EXPECT_EQ(utf8TypableLength("\xC3", 1), 0);
}

}  // namespace
