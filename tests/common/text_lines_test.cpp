// The lines of a text file read whole, as the console file, cmd.txt, the
// server configuration and the address bans all take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_file.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    int32_t at = 0;
    TextLine line;
    while (nextTextLine(text.data(), (int32_t)text.size(), &at, &line)) {
        lines.emplace_back(line.start, (size_t)line.length);
        if (lines.size() > 100) break;
    }
    return lines;
}

struct Split {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class TextLines : public ::testing::TestWithParam<Split> {};

TEST_P(TextLines, AreSplitAtEachNewline) { EXPECT_EQ(linesOf(GetParam().text), GetParam().lines); }

// Only the CR that ends a line goes; one inside it, and a NUL, stay its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLines,
    ::testing::Values(Split{"Empty", "", {}}, Split{"OneWithoutNewline", "status", {"status"}},
                      Split{"Unix", "a\nbb\n", {"a", "bb"}}, Split{"Windows", "a\r\nbb\r\n", {"a", "bb"}},
                      Split{"BlankLinesStay", "\n\r\nx\n\n", {"", "", "x", ""}},
                      Split{"CarriageReturnInside", "a\rb\r\r\n", {"a\rb\r"}},
                      Split{"NulInside", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
                      Split{"LastLineWithoutNewline", "one\ntwo\r", {"one", "two"}}),
    [](const ::testing::TestParamInfo<Split>& i) { return std::string(i.param.name); });

TEST(TextLine, OutsideTheTextIsNone) {
    const char text[] = "ab\ncd";
    TextLine line{};
    for (int32_t start : {-1, 5, 6}) {
        int32_t at = start;
        EXPECT_FALSE(nextTextLine(text, 5, &at, &line)) << start;
        EXPECT_EQ(at, start);
    }
}

}  // namespace
