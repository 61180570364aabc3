// The options screen's steps: what they change for the run and what they
// save in config.dat and settings.txt.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/config_image.h"
#include "common/input_state.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "common/settings_table.h"
#include "front/options_menu.h"
#include "platform/text_input.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a search in it fails as for a missing
// line.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Each test runs inside a directory of its own, because the options code saves config.dat and
// settings.txt in the current directory. The menu, the key snapshots and the settings are globals,
// so SetUp puts them all back to a known state.
class Options : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. What an earlier
        // process with the same id left is removed next.
        dir = fs::temp_directory_path() / ("korvane_options_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        defaultConfig(configImage);
        configImage[CfgSound] = 0;  // no sound library in this test
        keepSavedConfig();
        defaultPlayerSettings();
        // All zero means the screen is closed, with no key awaited and no name being typed.
        memset(&optionsMenu, 0, sizeof optionsMenu);
        memset(keysNow, 0, sizeof keysNow);
        memset(keysBefore, 0, sizeof keysBefore);
    }
    void TearDown() override {
        // The process has to leave the directory before it is deleted, and later tests need a
        // current directory that exists.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // One tick of the screen with exactly these keys going down.
    bool tick(std::initializer_list<uint8_t> pressed) {
        // The last call's keys become the earlier snapshot. A key given in two calls running
        // therefore counts as held the second time, which is why the tests put an empty tick
        // between two presses of one key.
        memcpy(keysBefore, keysNow, sizeof keysNow);
        memset(keysNow, 0, sizeof keysNow);
        for (uint8_t k : pressed) keysNow[k] = 0x80;
        return runOptionsMenu();
    }
    std::string savedFile() { return readAll(dir / "config.dat"); }
    fs::path dir, old;
};

// The binding rows follow the order of the config bytes, so a row's number is the first binding
// row plus the byte's index.
constexpr int32_t fireRow = OptFirstBinding + (int32_t)CfgFire;
constexpr int32_t forwardRow = OptFirstBinding + (int32_t)CfgForward;
// Letters are coded from 32 for A: F is 32 + 5 = 37 and W is 32 + 22 = 54.
constexpr uint8_t codeOfF = 32 + 5, codeOfW = 32 + 22, codeOfEnter = 15;

TEST_F(Options, F3OpensEscapeClosesAndTheArrowsChangeTheSensitivityAtOnce) {
    EXPECT_FALSE(tick({}));
    EXPECT_TRUE(tick({VK_F3}));
    EXPECT_EQ(optionsMenu.open, 1);
    EXPECT_TRUE(tick({VK_RIGHT}));
    // The byte holds hundredths of a degree per count and one step is 0.05, so 25 becomes 30.
    EXPECT_EQ(configImage[CfgMouseSensitivity], 30);
    std::string saved = savedFile();
    // Fatal, because the lines below index into the string.
    ASSERT_EQ(saved.size(), 47u) << "config.dat keeps its 47-byte layout";
    // A plain char may be signed, so the saved bytes are compared as uint8_t.
    EXPECT_EQ((uint8_t)saved[CfgMouseSensitivity], 30);
    tick({VK_LEFT});
    // Releases the Left key. Without this tick the next one would see it held, and the value would
    // stop at 25 on its way from 30 to 20.
    tick({});
    tick({VK_LEFT});
    EXPECT_EQ((uint8_t)savedFile()[CfgMouseSensitivity], 20);
    EXPECT_TRUE(tick({VK_ESCAPE}));
    EXPECT_EQ(optionsMenu.open, 0);
    EXPECT_FALSE(tick({VK_ESCAPE})) << "a closed screen leaves Escape to the game";
}

TEST_F(Options, ABindingTakesTheNewKeySwapsWithTheActionThatHadItAndRefusesEnter) {
    // The capture is driven by direct calls here, with no keyboard state. The next test takes the
    // same path through key presses.
    activateOption(fireRow);
    EXPECT_EQ(optionsMenu.capturing, 1);
    bindCapturedKey(codeOfEnter);
    EXPECT_EQ(optionsMenu.capturing, 1) << "Enter is refused and the key still awaited";
    EXPECT_STRNE(optionsMenu.message, "");
    bindCapturedKey(codeOfF);
    EXPECT_EQ(optionsMenu.capturing, 0);
    EXPECT_EQ(configImage[CfgFire], codeOfF);
    EXPECT_EQ((uint8_t)savedFile()[CfgFire], codeOfF);
    // W is forward's: fire takes it and forward gets F.
    activateOption(fireRow);
    // Before this call fire has F and forward has W. The two trade codes, so forward is not left
    // without a key.
    bindCapturedKey(codeOfW);
    EXPECT_EQ(configImage[CfgFire], codeOfW);
    EXPECT_EQ(configImage[CfgForward], codeOfF);
    std::string saved = savedFile();
    EXPECT_EQ((uint8_t)saved[CfgFire], codeOfW);
    EXPECT_EQ((uint8_t)saved[CfgForward], codeOfF);
}

TEST_F(Options, EscapeCancelsABindingAndTheFKeysAreRefused) {
    optionsMenu.open = 1;
    optionsMenu.row = forwardRow;
    // The Enter that starts the capture is not itself taken as the key.
    tick({VK_RETURN});
    EXPECT_EQ(optionsMenu.capturing, 1);
    // F9 leaves both the capture and the old binding as they were, so the Escape below still has a
    // capture to cancel.
    tick({VK_F9});
    EXPECT_EQ(optionsMenu.capturing, 1);
    EXPECT_EQ(configImage[CfgForward], codeOfW);
    tick({VK_ESCAPE});
    EXPECT_EQ(optionsMenu.capturing, 0);
    EXPECT_EQ(optionsMenu.open, 1) << "Escape cancelled the binding only";
    EXPECT_EQ(configImage[CfgForward], codeOfW);
    // The key pressed is taken from the keyboard like any other.
    tick({VK_RETURN});
    tick({'G'});
    // G is 32 + 6 = 38.
    EXPECT_EQ(configImage[CfgForward], 32 + 6);
}

TEST_F(Options, TheMouseSelectsTurnsAndSteps) {
    optionsMenu.open = 1;
    auto clickAt = [&](int x, int row) {
        cursorX = x;
        // Five pixels below the row's top edge, which lands inside the row.
        cursorY = optionsRowTop + row * optionsRowHeight + 5;
        tick({VK_LBUTTON});
        // Lets the button go, so that the next click is a new press.
        tick({});
    };
    // A click on a label selects the row and also acts on it: the blood switch goes off at once.
    clickAt(optionsLabelX + 10, OptBlood);
    EXPECT_EQ(optionsMenu.row, OptBlood);
    EXPECT_EQ(configImage[CfgBlood], 0);
    // The right end of the value steps up and the left end down. The volume is already at its top,
    // so the first click leaves 100 and the second gives 90.
    clickAt(optionsValueEnd - 10, OptVolume);
    EXPECT_EQ(soundVolume, 100);
    clickAt(optionsValueX + 5, OptVolume);
    EXPECT_EQ(soundVolume, 90);
    EXPECT_NE(readAll(dir / "settings.txt").find("volume 90\n"), std::string::npos);
    clickAt(optionsLabelX + 10, OptCrosshair);
    EXPECT_EQ(configImage[CfgCrosshair], 1);
    // A point that is on no row gives -1.
    EXPECT_EQ(optionRowAt(10, 100), -1);
}

TEST_F(Options, TheCommandLinesNameIsNotSavedAndResetKeepsTheName) {
    // The two images are set apart on purpose: savedConfig is what the file should hold,
    // configImage what this run uses. Any save must write the first one's name, even when the
    // change was to another setting.
    strcpy((char*)&savedConfig[CfgPlayerName], "Alice");
    strcpy((char*)&configImage[CfgPlayerName], "ForThisRunOnly");
    changeOption(OptSensitivity, 1);
    std::string saved = savedFile();
    EXPECT_STREQ(saved.c_str() + CfgPlayerName, "Alice");
    activateOption(OptInvertMouse);
    changeOption(OptWindowScale, 1);
    EXPECT_EQ(windowScale, 2);
    changeOption(OptRenderScale, -1);
    EXPECT_EQ(renderScale, 75);
    resetOptions();
    saved = savedFile();
    uint8_t fresh[configSize];
    defaultConfig(fresh);
    // The name's offset serves as the length, so the bytes in front of the name are compared and
    // the name itself is left out.
    EXPECT_EQ(memcmp(saved.data(), fresh, CfgPlayerName), 0);
    EXPECT_STREQ(saved.c_str() + CfgPlayerName, "Alice");
    EXPECT_EQ(windowScale, 1);
    EXPECT_EQ(renderScale, 100);
    // The whole file is compared, so the order of the lines and the way numbers are written are
    // fixed here. A new setting in settings.txt needs its line added.
    EXPECT_EQ(readAll(dir / "settings.txt"),
              "mouse_sensitivity 0.25\nvolume 100\nscale 1\nrender_scale 100\nfov 80.69094\nmax_fps 0\n");
}

// The render scale steps along 50, 75, 100 by the arrows, Enter and Space,
// and clicks on its value's halves, stops at either end and saves each step.
TEST_F(Options, TheRenderScaleStepsBetweenFiftyAndAHundredAndIsSavedAtOnce) {
    optionsMenu.open = 1;
    optionsMenu.row = OptRenderScale;
    EXPECT_STREQ(optionLabel(OptRenderScale), "RENDER SCALE");
    // The steps build on each other, starting from 100, so their order matters. Right stays at
    // 100, three Lefts give 75, 50 and 50, then Enter and Space climb back to 100. The next Enter
    // stays there and does not wrap round to 50.
    struct Step {
        uint8_t key;
        int x;  // where the pointer is, for a click
        int32_t scale;
    } steps[] = {{VK_RIGHT, 0, 100},
                 {VK_LEFT, 0, 75},
                 {VK_LEFT, 0, 50},
                 {VK_LEFT, 0, 50},
                 {VK_RETURN, 0, 75},
                 {VK_SPACE, 0, 100},
                 {VK_RETURN, 0, 100},
                 {VK_LBUTTON, optionsValueX + 5, 75},
                 {VK_LBUTTON, optionsValueX + 5, 50},
                 {VK_LBUTTON, optionsValueX + 5, 50},
                 {VK_LBUTTON, optionsValueEnd - 10, 75}};
    for (const Step& s : steps) {
        SCOPED_TRACE("key " + std::to_string(s.key) + " at x " + std::to_string(s.x));
        cursorX = s.x;
        cursorY = optionsRowTop + OptRenderScale * optionsRowHeight + 5;
        tick({s.key});
        // Releases the key or button, as several steps repeat the one before.
        tick({});
        EXPECT_EQ(renderScale, s.scale);
        char value[64];
        optionValue(OptRenderScale, value, sizeof value);
        EXPECT_EQ(std::string(value), "< " + std::to_string(s.scale) + "% >");
        // The newlines on both sides make this a match of the whole line. It works because
        // render_scale is not the first line of the file.
        EXPECT_NE(readAll(dir / "settings.txt").find("\nrender_scale " + std::to_string(s.scale) + "\n"),
                  std::string::npos);
    }
    activateOption(OptReset);
    EXPECT_EQ(renderScale, 100);
    EXPECT_NE(readAll(dir / "settings.txt").find("\nrender_scale 100\n"), std::string::npos);
}

// korvane-config reads what the options screen saved and writes what it reads.
TEST_F(Options, KorvaneConfigWorksOnTheSameFiles) {
    changeOption(OptSensitivity, 1);
    changeOption(OptVolume, -1);
    changeOption(OptRenderScale, -1);
    std::string tool = std::string(KORVANE_BINARY_DIR) + "/korvane-config";
    std::string config = (dir / "config.dat").string();
    // The tool gets the path of config.dat alone, yet it also shows the volume and the render
    // scale: it finds settings.txt beside that file.
    FILE* p = popen((tool + " show " + config).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char line[256];
    while (fgets(line, sizeof line, p)) shown += line;
    // pclose waits for the tool and returns its status, so a tool that printed its lines and then
    // failed is noticed.
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(shown.find("sensitivity    30\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("volume         90\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("render_scale   75\n"), std::string::npos) << shown;
    ASSERT_EQ(system((tool + " set scale 3 " + config).c_str()), 0);
    ASSERT_EQ(system((tool + " set render_scale 50 " + config).c_str()), 0);
    ASSERT_EQ(system((tool + " set fire g " + config).c_str()), 0);
    // The globals still hold what this process set before the tool ran, so the file has to be read
    // again for the new values to show.
    EXPECT_TRUE(readPlayerSettings((dir / "settings.txt").c_str()));
    EXPECT_EQ(windowScale, 3);
    EXPECT_EQ(soundVolume, 90);
    EXPECT_EQ(renderScale, 50);
    EXPECT_EQ((uint8_t)savedFile()[CfgFire], 32 + 6);
    // A bad value is refused as a usage error and the file keeps what it had.
    std::string settingsBefore = readAll(dir / "settings.txt");
    // Values over the range, between the allowed steps, with a trailing letter, and empty. The
    // quotes in the last one are for the shell, which passes an empty argument.
    const char* refused[] = {"volume 101", "render_scale 60", "render_scale 200", "render_scale 0",
                             "render_scale 75x", "render_scale ''"};
    for (const char* args : refused) {
        int status = system((tool + " set " + args + " " + config + " 2>/dev/null").c_str());
        // Tells a normal exit from an end by a signal, for which WEXITSTATUS means nothing.
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
    EXPECT_EQ(readAll(dir / "settings.txt"), settingsBefore);
}

// korvane-config knows every setting of the table: each is set by its name
// to a value that is not its default and reads back so through the game's
// own readers, show prints what the game reads, and a value a setting may
// not hold is refused without touching either file.
TEST_F(Options, KorvaneConfigSetsAndShowsEverySettingAndRefusesWhatItMayNotHold) {
    // Puts both files on disk before the tool is first run on them.
    ASSERT_TRUE(saveOptions());
    std::string tool = std::string(KORVANE_BINARY_DIR) + "/korvane-config";
    std::string config = (dir / "config.dat").string();
    // Returns the tool's exit status, or -1 when it did not exit normally, which matches neither
    // the 0 nor the 2 expected below.
    auto run = [&](const std::string& args) {
        int status = system((tool + " " + args + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // What the game reads of the files, in the words korvane-config shows.
    auto gameReads = [&](const Setting& s) {
        // Both files are loaded afresh into the game's globals on each call, so the value comes
        // from disk and not from what the test set.
        EXPECT_TRUE(loadConfigImage(config.c_str(), configImage));
        readPlayerSettings((dir / "settings.txt").c_str());
        char value[64];
        // Text is read straight from its place in the image. The other kinds go through the
        // table's own value and format functions.
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "%s", (const char*)&configImage[s.place.offset]);
        else
            formatSettingValue(s, settingValue(s, configImage), value, sizeof value);
        return std::string(value);
    };
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        char value[64];
        // The value must differ from the default, or a set that did nothing would pass. A switch
        // gets its opposite, and a number gets its high end, or its low end if high is the
        // default.
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "Zed");
        else if (s.kind == SettingKey)
            snprintf(value, sizeof value, "%s", keyCodeNames[((int)s.fallback.number + 1) % keyTableSize]);
        else if (s.kind == SettingSwitch)
            snprintf(value, sizeof value, "%s", s.fallback.number != 0 ? "off" : "on");
        else
            formatSettingValue(s, settingDefault(s, configImage) == s.high ? s.low : s.high, value, sizeof value);
        // The quotes keep a key name with a space in it together as one argument for the shell.
        EXPECT_EQ(run(std::string("set ") + s.name + " '" + value + "' " + config), 0) << s.name << " " << value;
        EXPECT_EQ(gameReads(s), value) << s.name;
    }
    FILE* p = popen((tool + " show " + config).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char line[256];
    while (fgets(line, sizeof line, p)) shown += line;
    EXPECT_EQ(pclose(p), 0);
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        char expected[96];
        // Names are padded to 14 columns, with one space more before the value: "volume" is
        // followed by eight blanks of padding and that space, so by nine.
        snprintf(expected, sizeof expected, "%-14s %s\n", s.name, gameReads(s).c_str());
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << shown;
    }
    // Taken after the good values were set and before the bad ones, so the comparison at the end
    // shows any byte a refused call wrote.
    std::string configBefore = savedFile(), settingsBefore = readAll(dir / "settings.txt");
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        char value[64];
        // One step past what is allowed: a text one character longer than the setting's high. A
        // number below gets high + 1 in the same way, while keys and switches get words they do
        // not know.
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "%s", std::string((size_t)s.high + 1, 'n').c_str());
        else if (s.kind == SettingKey)
            snprintf(value, sizeof value, "no such key");
        else if (s.kind == SettingSwitch)
            snprintf(value, sizeof value, "maybe");
        else
            formatSettingValue(s, s.high + 1, value, sizeof value);
        EXPECT_EQ(run(std::string("set ") + s.name + " '" + value + "' " + config), 2) << s.name << " " << value;
    }
    // A name that is not in the table is the same usage error as a bad value.
    EXPECT_EQ(run("set no-such-setting 1 " + config), 2);
    EXPECT_EQ(savedFile(), configBefore);
    EXPECT_EQ(readAll(dir / "settings.txt"), settingsBefore);
}

TEST(PlayerSettings, ReadsItsLinesAndKeepsDefaultsForWhatIsWrong) {
    fs::path path = fs::temp_directory_path() / ("korvane_settings_" + std::to_string(getpid()) + ".txt");
    // Past the first four, each case that reads a render scale of 100
    // follows one that read 50 or 75: a missing or bad line is seen to bring
    // the default back.
    struct Case {
        // Each line of the text stands alone. In "volume 40x\nother 5\n\nscale 2" the volume falls
        // back to 100 and the unknown name and blank line are passed over. The scale is still read
        // as 2, although no newline ends it.
        const char* text;
        int volume, scale, render;
    } cases[] = {{"volume 40\nscale 3\n", 40, 3, 100},
                 {"scale 9\nvolume -1\n", 100, 1, 100},
                 {"volume 40x\nother 5\n\nscale 2", 100, 2, 100},
                 {"", 100, 1, 100},
                 {"volume 30\nscale 2\nrender_scale 50\n", 30, 2, 50},
                 {"volume 30\nscale 2\n", 30, 2, 100},
                 {"render_scale 75", 100, 1, 75},
                 {"render_scale 60\n", 100, 1, 100},
                 {"render_scale 50\n", 100, 1, 50},
                 {"render_scale 200\nscale 4\n", 100, 4, 100},
                 {"render_scale 75\r\n", 100, 1, 75},
                 {"render_scale 0\n", 100, 1, 100},
                 {"render_scale 50\n", 100, 1, 50},
                 {"render_scale 100\n", 100, 1, 100},
                 {"render_scale 75\n", 100, 1, 75},
                 {"render_scale 75x\n", 100, 1, 100},
                 {"render_scale 50\n", 100, 1, 50},
                 {"render_scale\nvolume 20\n", 20, 1, 100},
                 {"render_scale 75\n", 100, 1, 75},
                 {"render_scale -50\n", 100, 1, 100}};
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is complete and closed by the end of this
        // statement, before it is read. Opening it also cuts off the previous case's text.
        std::ofstream(path) << c.text;
        // True says that the file could be read, not that its lines were good: cases with bad
        // lines expect it as well.
        EXPECT_TRUE(readPlayerSettings(path.c_str()));
        EXPECT_EQ(soundVolume, c.volume) << c.text;
        EXPECT_EQ(windowScale, c.scale) << c.text;
        EXPECT_EQ(renderScale, c.render) << c.text;
    }
    fs::remove(path);
    // Without a file the reader returns false and still sets the defaults.
    EXPECT_FALSE(readPlayerSettings(path.c_str()));
    EXPECT_EQ(soundVolume, 100);
    EXPECT_EQ(renderScale, 100);
    for (int32_t render : {50, 75, 100}) {
        soundVolume = 55;
        windowScale = 4;
        renderScale = render;
        ASSERT_TRUE(writePlayerSettings(path.c_str()));
        // 0 is no allowed scale and differs from the volume written, so the values checked below
        // can have come only from the file.
        soundVolume = windowScale = renderScale = 0;
        readPlayerSettings(path.c_str());
        EXPECT_EQ(soundVolume, 55);
        EXPECT_EQ(windowScale, 4);
        EXPECT_EQ(renderScale, render);
    }
    fs::remove(path);
    // This test has no fixture to reset the globals, so it leaves the defaults for those that
    // follow.
    defaultPlayerSettings();
}

// The mouse sensitivity in degrees per count, the field of view and the
// frame cap: each line read within its range, every bad one leaving the
// default, which for the sensitivity is config.dat's byte x 0.01.
TEST(PlayerSettings, TheMouseFieldOfViewAndFrameCapLinesAndTheirDefaults) {
    fs::path path = fs::temp_directory_path() / ("korvane_view_" + std::to_string(getpid()) + ".txt");
    uint8_t keptImage[configSize];
    // No fixture restores the config image here, so the test keeps a copy and puts it back at the
    // end.
    memcpy(keptImage, configImage, configSize);
    defaultConfig(configImage);
    // 40 x 0.01 gives 0.4, which differs from the usual 0.25. A default of 0.4 below therefore
    // shows that the byte was really used.
    configImage[CfgMouseSensitivity] = 40;
    // Half of 65 degrees has a tangent of 0.637. Times 4/3 that is 0.849, the tangent of 40.345
    // degrees, and twice this is 80.69.
    const float fieldOfViewDefault = 80.69094f;  // 65 degrees upright at 4:3
    struct Case {
        // The ends of the ranges are allowed: 0 and 10 degrees per count, 60 and 110 of view, 1000
        // frames. Just past them, at 10.01, 110.5 and 1001, the default returns. The frame cap
        // takes whole numbers, so 60.5 is refused, and the word display means 0.
        const char* text;
        float degrees, fov;
        int32_t fps;
    } cases[] = {
        {"", 0.4f, fieldOfViewDefault, 0},
        {"mouse_sensitivity 0.022\nfov 90\nmax_fps 144\n", 0.022f, 90.0f, 144},
        {"mouse_sensitivity 0\nfov 60\nmax_fps 1000\n", 0.0f, 60.0f, 1000},
        {"mouse_sensitivity 10\nfov 110\nmax_fps display\n", 10.0f, 110.0f, 0},
        {"mouse_sensitivity -0.1\nfov 59.9\nmax_fps -1\n", 0.4f, fieldOfViewDefault, 0},
        {"mouse_sensitivity 10.01\nfov 110.5\nmax_fps 1001\n", 0.4f, fieldOfViewDefault, 0},
        {"mouse_sensitivity 0.3deg\nfov ninety\nmax_fps 60.5\n", 0.4f, fieldOfViewDefault, 0},
        {"mouse_sensitivity\nfov\nmax_fps\n", 0.4f, fieldOfViewDefault, 0},
        {"fov 75.5\r\nmouse_sensitivity 1.25\r\n", 1.25f, 75.5f, 0},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        ASSERT_TRUE(readPlayerSettings(path.c_str()));
        // Exact equality holds because the text is meant to give the same float as the literal.
        // After the round trip below it also asks that the writer keep enough digits, as for
        // 80.69094.
        EXPECT_EQ(mouseDegreesPerCount, c.degrees) << c.text;
        EXPECT_EQ(fieldOfViewDegrees, c.fov) << c.text;
        EXPECT_EQ(maxFramesPerSecond, c.fps) << c.text;
        // Written and read back, the same three values.
        ASSERT_TRUE(writePlayerSettings(path.c_str()));
        // -1 is outside each of the three ranges, so a value that was not read back cannot pass
        // for a good one.
        mouseDegreesPerCount = fieldOfViewDegrees = -1.0f;
        maxFramesPerSecond = -1;
        ASSERT_TRUE(readPlayerSettings(path.c_str()));
        EXPECT_EQ(mouseDegreesPerCount, c.degrees) << c.text;
        EXPECT_EQ(fieldOfViewDegrees, c.fov) << c.text;
        EXPECT_EQ(maxFramesPerSecond, c.fps) << c.text;
    }
    fs::remove(path);
    EXPECT_FALSE(readPlayerSettings(path.c_str()));
    EXPECT_EQ(mouseDegreesPerCount, 0.4f) << "no file: the byte's";
    memcpy(configImage, keptImage, configSize);
    defaultPlayerSettings();
}

// Sensitivity in degrees per count on its row, the byte of config.dat
// following it; the field of view and the frame cap step and are saved.
TEST_F(Options, TheMouseFieldOfViewAndFrameCapRowsStepAndSave) {
    char value[64];
    optionValue(OptSensitivity, value, sizeof value);
    EXPECT_STREQ(value, "< 0.25 DEG/COUNT >");
    // Three steps of 0.05 down from 0.25: 0.20, 0.15 and 0.10, with the config byte following to
    // 10.
    for (int i = 0; i < 3; i++) changeOption(OptSensitivity, -1);
    EXPECT_FLOAT_EQ(mouseDegreesPerCount, 0.1f);
    EXPECT_EQ((uint8_t)savedFile()[CfgMouseSensitivity], 10);
    EXPECT_NE(readAll(dir / "settings.txt").find("mouse_sensitivity 0.1\n"), std::string::npos);
    // Two of the five steps reach 0 and the others stay there.
    for (int i = 0; i < 5; i++) changeOption(OptSensitivity, -1);
    EXPECT_EQ(mouseDegreesPerCount, 0.0f) << "stops at 0";
    // A finer value than the row's steps goes to the next step.
    mouseDegreesPerCount = 0.022f;
    changeOption(OptSensitivity, 1);
    EXPECT_FLOAT_EQ(mouseDegreesPerCount, 0.05f);

    optionValue(OptFieldOfView, value, sizeof value);
    EXPECT_STREQ(value, "< 80.7 DEG AT 4:3 >");
    // From 80.69 one step goes to the next whole degree, 81. The two steps down then give 80 and
    // 79.
    changeOption(OptFieldOfView, 1);
    EXPECT_EQ(fieldOfViewDegrees, 81.0f);
    changeOption(OptFieldOfView, -1);
    changeOption(OptFieldOfView, -1);
    EXPECT_EQ(fieldOfViewDegrees, 79.0f);
    // 31 of the 40 steps lead from 79 to 110 and the rest stay there.
    for (int i = 0; i < 40; i++) changeOption(OptFieldOfView, 1);
    EXPECT_EQ(fieldOfViewDegrees, 110.0f);
    EXPECT_NE(readAll(dir / "settings.txt").find("\nfov 110\n"), std::string::npos) << readAll(dir / "settings.txt");

    optionValue(OptMaxFps, value, sizeof value);
    EXPECT_STREQ(value, "< DISPLAY >");
    // DISPLAY is stored as 0 and is the lowest choice, so a step down changes nothing.
    changeOption(OptMaxFps, -1);
    EXPECT_EQ(maxFramesPerSecond, 0);
    changeOption(OptMaxFps, 1);
    changeOption(OptMaxFps, 1);
    EXPECT_EQ(maxFramesPerSecond, 60);
    optionValue(OptMaxFps, value, sizeof value);
    EXPECT_STREQ(value, "< 60 >");
    EXPECT_NE(readAll(dir / "settings.txt").find("\nmax_fps 60\n"), std::string::npos);

    resetOptions();
    EXPECT_EQ(mouseDegreesPerCount, 0.25f);
    // The reset has to bring back both forms of the sensitivity, 0.25 in settings.txt and 25 in
    // config.dat.
    EXPECT_EQ((uint8_t)savedFile()[CfgMouseSensitivity], 25);
    EXPECT_EQ(fieldOfViewDegrees, 80.69094f);
    EXPECT_EQ(maxFramesPerSecond, 0);
}

// The name row: typed in whole characters within config.dat's 20 bytes,
// Backspace takes one back, Escape keeps the old name and Enter saves the
// new one, which is the one this run joins with from then on.
TEST_F(Options, TheNameIsTypedOnItsRowAndSaved) {
    optionsMenu.open = 1;
    optionsMenu.row = OptName;
    EXPECT_STREQ(optionLabel(OptName), "NAME");
    tick({VK_RETURN});
    ASSERT_EQ(optionsMenu.typing, 1);
    char value[64];
    optionValue(OptName, value, sizeof value);
    // The bar marks the end of the text being typed and is not part of the name.
    EXPECT_STREQ(value, "Player|");
    // One Backspace for each letter of "Player", each let go again so that the next is a new
    // press.
    for (int i = 0; i < 6; i++) {
        tick({VK_BACK});
        tick({});
    }
    // Typed text is queued apart from the key snapshots and is taken up by the next tick.
    pushTypedText("Zoë");
    tick({});
    optionValue(OptName, value, sizeof value);
    EXPECT_STREQ(value, "Zoë|");
    // The typed "Zoë" is thrown away, so the next Enter starts from "Player" again and six more
    // Backspaces are needed.
    tick({VK_ESCAPE});
    EXPECT_EQ(optionsMenu.typing, 0);
    EXPECT_EQ(optionsMenu.open, 1) << "Escape left the typing only";
    EXPECT_STREQ(configPlayerName(), "Player");
    tick({});
    tick({VK_RETURN});
    ASSERT_EQ(optionsMenu.typing, 1);
    for (int i = 0; i < 6; i++) {
        tick({VK_BACK});
        tick({});
    }
    // 17 bytes and a character of two; then one of three does not fit, one
    // of one does, and the next has no room left.
    pushTypedText("Seventeen-letters");
    pushTypedText("é");
    pushTypedText("日");
    // After the é the name has 19 bytes. The three-byte character would make 22 and is left out
    // whole, x makes 20, and y would be the 21st.
    pushTypedText("xy");
    tick({});
    tick({VK_RETURN});
    EXPECT_EQ(optionsMenu.typing, 0);
    EXPECT_STREQ(configPlayerName(), "Seventeen-letterséx");
    EXPECT_STREQ(savedFile().c_str() + CfgPlayerName, "Seventeen-letterséx");
    EXPECT_EQ(savedFile().size(), 47u);
    resetOptions();
    EXPECT_STREQ(configPlayerName(), "Seventeen-letterséx") << "the name is no setting the reset takes back";
}

// A long path is written whole: the file beside it whose name is the path
// with its ".new" cut short is not the one written and renamed.
TEST(PlayerSettings, ALongPathIsWrittenWithoutTouchingAFileNamedLikeItsCutTemporary) {
    fs::path dir = fs::temp_directory_path() / ("korvane_long_" + std::to_string(getpid()));
    // A single file name may have at most 255 bytes on the usual Linux file systems, so the length
    // is made up of two nested directories.
    fs::path deep = dir / std::string(200, 'a') / std::string(200, 'b');
    ASSERT_TRUE(fs::create_directories(deep));
    std::string name = "settings.txt";
    std::string path = (deep / name).string();
    // Longer than 511 bytes with ".new", not without it.
    path = (deep / (std::string(509 - path.size(), 's') + name)).string();
    ASSERT_EQ(path.size(), 509u);
    // 509 bytes and ".n" make 511, which is all that a buffer of 512 bytes with its closing zero
    // could hold of the path with ".new", 513 bytes long.
    std::string cut = path + ".n";
    std::ofstream(cut) << "keep";
    soundVolume = 30;
    windowScale = 2;
    // Both the write and the read must manage the full path. The values 30 and 2 are not the
    // defaults, but the marker file below is what shows that no shortened name was used on the
    // way.
    EXPECT_TRUE(writePlayerSettings(path.c_str()));
    EXPECT_TRUE(readPlayerSettings(path.c_str()));
    EXPECT_EQ(soundVolume, 30);
    EXPECT_EQ(windowScale, 2);
    std::ifstream kept(cut);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep");
    fs::remove_all(dir);
    defaultPlayerSettings();
}

}  // namespace
