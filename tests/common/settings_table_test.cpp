// The settings table against config.dat's byte layout, and every value of
// every setting through the words the files and korvane-config use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/config_image.h"
#include "common/settings_table.h"

namespace {

// config.dat's fields as its layout gives them: name, offset, bytes.
struct Field {
    const char* name;
    int32_t offset, size;
};
// Kept apart from the settings table so that the two can be checked against each other. Bytes 0 to
// 25 hold one field each, and the name fills 26 to 46.
const Field layout[] = {
    {"look-up", 0, 1},       {"look-down", 1, 1},     {"turn-left", 2, 1},      {"turn-right", 3, 1},
    {"forward", 4, 1},       {"backward", 5, 1},      {"strafe-left", 6, 1},    {"strafe-right", 7, 1},
    {"walk", 8, 1},          {"jump", 9, 1},          {"reload", 10, 1},        {"drop-weapon", 11, 1},
    {"zoom", 12, 1},         {"switch-mode", 13, 1},  {"change-weapon", 14, 1}, {"first-weapon", 15, 1},
    {"second-weapon", 16, 1}, {"fire", 17, 1},        {"sensitivity", 18, 1},   {"full-screen", 19, 1},
    {"sound", 20, 1},        {"blood", 21, 1},        {"brightness", 22, 1},    {"invert-mouse", 23, 1},
    {"frame-skip", 24, 1},   {"crosshair", 25, 1},    {"name", 26, 21},
};

TEST(SettingsTable, ConfigDatFieldsAreAtTheirOffsetsAndCoverTheFileOnce) {
    // The id of the setting that claimed each byte, or -1 while it is free. An overlap shows up as
    // a second claim and a gap as a -1 left at the end.
    int32_t owner[configSize];
    for (int32_t& o : owner) o = -1;
    int32_t fields = 0;
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        if (!inConfigDat(s)) continue;
        fields++;
        // A text's high is its longest length, and one more byte is needed for the ending zero:
        // the 21 bytes of the name mean a high of 20.
        int32_t size = s.kind == SettingText ? (int32_t)s.high + 1 : 1;
        // This has to stop the test, not just report, because the loop below writes to owner up to
        // this end.
        ASSERT_LE(s.place.offset + size, configSize) << s.name;
        for (int32_t b = s.place.offset; b < s.place.offset + size; b++) {
            // The message is built only when the check fails, and then owner[b] is a real id, so
            // setting is not called with -1.
            EXPECT_EQ(owner[b], -1) << s.name << " overlaps " << setting(owner[b]).name;
            owner[b] = id;
        }
        const Field* f = nullptr;
        for (const Field& l : layout)
            if (!strcmp(l.name, s.name)) f = &l;
        ASSERT_NE(f, nullptr) << s.name;
        EXPECT_EQ(s.place.offset, f->offset) << s.name;
        EXPECT_EQ(size, f->size) << s.name;
    }
    // The loop proves that every setting has a row in the layout; equal counts catch a row that no
    // setting claims.
    EXPECT_EQ(fields, (int32_t)(sizeof layout / sizeof layout[0]));
    for (int32_t b = 0; b < configSize; b++) EXPECT_NE(owner[b], -1) << "byte " << b << " belongs to no setting";
}

TEST(SettingsTable, AFreshConfigDatHoldsTheDefaults) {
    // Arrows look and turn, W S A D run, Shift walks, Space jumps, R G,
    // right button zooms, X Q 1 2, left button fires; sensitivity 25,
    // sound and blood on, the name "Player".
    const uint8_t keys[18] = {0, 1, 2, 3, 54, 50, 32, 35, 20, 17, 49, 38, 19, 55, 48, 23, 24, 18};
    // Whatever is not set below is expected to be zero, including the name's bytes after "Player".
    uint8_t expected[configSize] = {};
    memcpy(expected, keys, sizeof keys);
    expected[18] = 25;
    expected[20] = 1;
    expected[21] = 1;
    memcpy(&expected[26], "Player", 6);
    uint8_t image[configSize];
    // The filler is a value that no expected byte has, so a byte defaultConfig forgets to write
    // fails the comparison, even where zero is expected.
    memset(image, 0xAB, sizeof image);
    defaultConfig(image);
    for (int32_t b = 0; b < configSize; b++) EXPECT_EQ(image[b], expected[b]) << "byte " << b;
}

// Every value a setting may hold reads back from the words it is written
// in; the values just outside its range (and off its grid) are refused.
TEST(SettingsTable, EveryValueReadsBackAndTheValuesBesideTheRangeAreRefused) {
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        SCOPED_TRACE(s.name);
        if (s.kind == SettingText) continue;
        EXPECT_GE(s.fallback.number, s.low);
        EXPECT_LE(s.fallback.number, s.high);
        // A grid setting accepts only its steps, so the walk keeps to them. A decimal one is tried
        // at quarter steps, to show that values between the steps read back too. The rest go by
        // whole numbers.
        double by = s.kind == SettingGrid ? s.step : s.kind == SettingDecimal ? s.step / 4 : 1;
        int32_t tried = 0;
        for (double v = s.low; v <= s.high; v += by, tried++) {
            char text[64];
            formatSettingValue(s, v, text, sizeof text);
            double back = -1;
            ASSERT_TRUE(parseSettingValue(s, text, &back)) << text;
            // Keys and switches are written as words, which may well contain an e; in a number it
            // would mean an exponent.
            if (s.kind != SettingKey && s.kind != SettingSwitch) {
                EXPECT_EQ(strchr(text, 'e'), nullptr) << text;
            }
            if (s.kind == SettingDecimal) {
                // Decimals need to survive only to float precision, since their text may round off
                // the last digits of a double.
                EXPECT_EQ((float)back, (float)v) << text;
            } else {
                EXPECT_EQ(back, v) << text;
            }
        }
        // Guards against a range so narrow, or upside down, that the loop above proved nothing.
        EXPECT_GE(tried, 2);
        if (s.kind == SettingKey) {
            double code = -1;
            EXPECT_FALSE(parseSettingValue(s, "no such key", &code));
            EXPECT_TRUE(parseSettingValue(s, "Left Mouse Button", &code));
            // The same code that the default configuration gives to fire.
            EXPECT_EQ(code, 18);
            continue;
        }
        if (s.kind == SettingSwitch) {
            // 5 is neither off nor on, so a parser that wrote either before refusing would be
            // noticed.
            double v = 5;
            EXPECT_FALSE(parseSettingValue(s, "maybe", &v));
            EXPECT_EQ(v, 5) << "a refused value leaves the old one";
            continue;
        }
        char beside[64];
        double v = 0;
        snprintf(beside, sizeof beside, "%g", s.low - 1);
        EXPECT_FALSE(parseSettingValue(s, beside, &v)) << beside;
        snprintf(beside, sizeof beside, "%g", s.high + 1);
        EXPECT_FALSE(parseSettingValue(s, beside, &v)) << beside;
        // A number followed by anything else must be refused whole: with a low of 0 the text is
        // "0x", whose leading 0 would be in range on its own.
        snprintf(beside, sizeof beside, "%gx", s.low);
        EXPECT_FALSE(parseSettingValue(s, beside, &v)) << beside;
        EXPECT_FALSE(parseSettingValue(s, "", &v));
        if (s.kind == SettingGrid) {
            // One above the lowest value is off the grid only while the step is larger than 1; a
            // grid setting with a step of 1 would need another value here.
            snprintf(beside, sizeof beside, "%g", s.low + 1);
            EXPECT_FALSE(parseSettingValue(s, beside, &v)) << beside;
        }
    }
}

TEST(SettingsTable, NamesMatchWithoutCaseOrSeparatorsButFileKeysExactly) {
    ASSERT_NE(findSetting("Render Scale"), nullptr);
    EXPECT_STREQ(findSetting("Render Scale")->name, "render_scale");
    ASSERT_NE(findSetting("LOOK_UP"), nullptr);
    EXPECT_STREQ(findSetting("LOOK_UP")->name, "look-up");
    // The start of a name is not enough, here one shared by look-up and look-down.
    EXPECT_EQ(findSetting("look"), nullptr);
    EXPECT_EQ(findSetting(""), nullptr);
    ASSERT_NE(findSettingsTextLine("render_scale"), nullptr);
    EXPECT_EQ(findSettingsTextLine("Render_Scale"), nullptr);
    EXPECT_EQ(findSettingsTextLine("sensitivity"), nullptr) << "a config.dat field is no line of settings.txt";
    EXPECT_EQ(findKeyCode("keypad ."), 74);
    EXPECT_EQ(findKeyCode("Keypad0"), 4);
    EXPECT_EQ(findKeyCode(""), -1);
    // Every name is found as itself, and no two are the same words.
    for (int32_t id = 0; id < settingCount; id++) EXPECT_EQ(findSetting(setting(id).name), &setting(id));
}

TEST(SettingsTable, AStepStopsAtEitherEndAndAStyleGoesRound) {
    const Setting& volume = setting(SetVolume);
    // Volume moves by 10: 95 would become 105 and is held at 100, 5 would become -5 and is held at
    // 0.
    EXPECT_EQ(steppedSettingValue(volume, 95, 1), 100);
    EXPECT_EQ(steppedSettingValue(volume, 5, -1), 0);
    EXPECT_EQ(steppedSettingValue(volume, 50, 1), 60);
    const Setting& render = setting(SetRenderScale);
    EXPECT_EQ(steppedSettingValue(render, 100, 1), 100);
    EXPECT_EQ(steppedSettingValue(render, 75, -1), 50);
    const Setting& crosshair = setting(SetCrosshair);
    // The wrapped results below hold only for three styles, 0 to 2, so another count ends the test
    // here.
    ASSERT_EQ(styleCount(crosshair), 3);
    EXPECT_EQ(steppedSettingValue(crosshair, 2, 1), 0);
    EXPECT_EQ(steppedSettingValue(crosshair, 0, -1), 2);
    // 200 is first taken as 2, the last style, and one step back from there gives 1.
    EXPECT_EQ(steppedSettingValue(crosshair, 200, -1), 1) << "an unnamed style counts as the last";
    char word[16];
    styleWord(crosshair, 1, word, sizeof word);
    EXPECT_STREQ(word, "SMALL");
    styleWord(crosshair, 2, word, sizeof word);
    EXPECT_STREQ(word, "NONE");
    // 7 counts as on, so the next step turns the switch off; stepping back from off goes round to
    // on.
    EXPECT_EQ(steppedSettingValue(setting(SetBlood), 7, 1), 0);
    EXPECT_EQ(steppedSettingValue(setting(SetBlood), 0, -1), 1);
}

}  // namespace
