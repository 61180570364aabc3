// JSON strings of texts from the network, and the log's JSON lines.
#include <gtest/gtest.h>

#include <string>

#include "common/json_text.h"
#include "common/message_log.h"

namespace {

// Checks two writers of JSON into fixed buffers: jsonString quotes and escapes one text, and
// formatLogJson builds an object from a time, a text and an optional event. Results are compared
// whole with the expected strings, and jsonString's return value with their length, the ending
// zero not counted. Each writer is then given too little room and must still close what it opened.
TEST(JsonText, EveryTextBecomesOneValidString) {
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"alpha", "\"alpha\""},
        {"Ann killed Bob", "\"Ann killed Bob\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"line\nbreak\tand\x1b[2J", "\"line\\nbreak\\u0009and\\u001b[2J\""},
        {"\xe5\x90\x8d\xe5\x89\x8d", "\"\xe5\x90\x8d\xe5\x89\x8d\""},           // whole UTF-8 characters stay
        {"\x83\x76\x83\x8c", "\"\\u0083v\\u0083\\u008c\""},                     // Shift-JIS bytes do not
        {"cut \xe5\x90", "\"cut \\u00e5\\u0090\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        char out[128];
        int32_t n = jsonString(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.json) << c.text;
        EXPECT_EQ(n, (int32_t)strlen(c.json));
    }
    // Cut before what does not fit, and still closed.
    char small[10];
    // Ten bytes hold the opening quote, abc, the two-byte escaped quote, de, the closing quote and
    // the ending zero: 1 + 3 + 2 + 2 + 1 + 1. An escape counts at its full written width.
    jsonString("abc\"defghij", small, sizeof small);
    EXPECT_STREQ(small, "\"abc\\\"de\"");
}

TEST(JsonText, AKillLineHoldsBothSlotsAndNamesAsFieldsOfTheirOwn) {
    LogEvent kill{.kind = "kill", .slot = 3, .name = "Ann killed Bob", .otherSlot = 7, .otherName = "Carl",
                  .reason = nullptr};
    char line[512];
    formatLogJson("2027-01-03T02:00:00Z", "Ann killed Bob killed Carl", &kill, line, sizeof line);
    EXPECT_STREQ(line,
                 "{\"time\":\"2027-01-03T02:00:00Z\",\"text\":\"Ann killed Bob killed Carl\",\"event\":\"kill\","
                 "\"killer_slot\":3,\"killer\":\"Ann killed Bob\",\"victim_slot\":7,\"victim\":\"Carl\"}");
    // Slot -1 and a null name leave out the killer fields. The other slot and name are still
    // written as the victim, so a kick reads like a kill without a killer.
    LogEvent kick{.kind = "kick", .slot = -1, .name = nullptr, .otherSlot = 2, .otherName = "x\"y", .reason = "speed"};
    formatLogJson("", "x\"y auto kicked (speed) 01-02-03", &kick, line, sizeof line);
    EXPECT_STREQ(line, "{\"text\":\"x\\\"y auto kicked (speed) 01-02-03\",\"event\":\"kick\",\"victim_slot\":2,"
                       "\"victim\":\"x\\\"y\",\"reason\":\"speed\"}");
    formatLogJson("", "start server!", nullptr, line, sizeof line);
    EXPECT_STREQ(line, "{\"text\":\"start server!\"}");
    // However short the room, the object is closed.
    char tiny[24];
    // The opening brace and the time field alone need 30 bytes, so even the first field cannot fit
    // whole in 24.
    formatLogJson("2027-01-03T02:00:00Z", "a long line of text", &kill, tiny, sizeof tiny);
    EXPECT_EQ(tiny[strlen(tiny) - 1], '}') << tiny;
}

}  // namespace
