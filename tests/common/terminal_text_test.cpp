// Control characters from the network shown in caret form on a terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/terminal_text.h"

namespace {

// The room includes the terminating zero. "ab\x1b" with room 4 gives just "ab", because "ab^[" and
// its zero would need 5 bytes, and room 1 leaves space for the zero alone.
struct ShownCase {
    const char* text;
    int32_t room;  // bytes of the output buffer
    const char* shown;
};

class ControlCharacters : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ControlCharacters, AreShownAsCaretPairs) {
    const ShownCase& k = GetParam();
    char out[64];
    // The result is the length of the shown text without its terminator. The buffer must hold at
    // least the largest room in the table, 64.
    int32_t n = showControlCharacters(k.text, out, k.room);
    EXPECT_EQ(std::string(out), k.shown);
    EXPECT_EQ(n, (int32_t)strlen(k.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacters,
    ::testing::Values(ShownCase{"plain text", 64, "plain text"},
                      ShownCase{"\x1b[2Jclear", 64, "^[[2Jclear"},
                      ShownCase{"hi\nV1 auto banned", 64, "hi^JV1 auto banned"},
                      ShownCase{"a\rb\tc\x7f", 64, "a^Mb^Ic^?"},
                      ShownCase{"\x01\x1f", 64, "^A^_"},
                      ShownCase{"caf\xC3\xA9 ~", 64, "caf\xC3\xA9 ~"},  // UTF-8 and printable ASCII stay
                      ShownCase{"ab\x1b", 4, "ab"},                     // never half a pair
                      ShownCase{"abc", 1, ""}));

TEST(TerminalLine, PrintsTheShownFormAndOneLineBreak) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    printTerminalLine(f, "x\ny\x1b");
    // A stream that was written to must be repositioned before it is read. The break inside the
    // text comes back as ^J, so the single real line break is the one the function adds.
    rewind(f);
    char buffer[32] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buffer, n), "x^Jy^[\n");
}

}  // namespace
