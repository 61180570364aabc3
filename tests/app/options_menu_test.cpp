// The options screen's steps: what they change for the run and what they
// save in config.dat and settings.txt.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/options_menu.h"
#include "common/config_image.h"
#include "common/input_state.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "common/settings_table.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Options : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("korvane_options_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        defaultConfig(configImage);
        configImage[CfgSound] = 0;  // no sound library in this test
        keepSavedConfig();
        defaultPlayerSettings();
        memset(&optionsMenu, 0, sizeof optionsMenu);
        memset(keysNow, 0, sizeof keysNow);
        memset(keysBefore, 0, sizeof keysBefore);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // One tick of the screen with exactly these keys going down.
    bool tick(std::initializer_list<uint8_t> pressed) {
        memcpy(keysBefore, keysNow, sizeof keysNow);
        memset(keysNow, 0, sizeof keysNow);
        for (uint8_t k : pressed) keysNow[k] = 0x80;
        return runOptionsMenu();
    }
    std::string savedFile() { return readAll(dir / "config.dat"); }
    fs::path dir, old;
};

constexpr int32_t fireRow = OptFirstBinding + (int32_t)CfgFire;
constexpr int32_t forwardRow = OptFirstBinding + (int32_t)CfgForward;
constexpr uint8_t codeOfF = 32 + 5, codeOfW = 32 + 22, codeOfEnter = 15;

TEST_F(Options, F3OpensEscapeClosesAndTheArrowsChangeTheSensitivityAtOnce) {
    EXPECT_FALSE(tick({}));
    EXPECT_TRUE(tick({VK_F3}));
    EXPECT_EQ(optionsMenu.open, 1);
    EXPECT_TRUE(tick({VK_RIGHT}));
    EXPECT_EQ(configImage[CfgMouseSensitivity], 30);
    std::string saved = savedFile();
    ASSERT_EQ(saved.size(), 47u) << "config.dat keeps its 47-byte layout";
    EXPECT_EQ((uint8_t)saved[CfgMouseSensitivity], 30);
    tick({VK_LEFT});
    tick({});
    tick({VK_LEFT});
    EXPECT_EQ((uint8_t)savedFile()[CfgMouseSensitivity], 20);
    EXPECT_TRUE(tick({VK_ESCAPE}));
    EXPECT_EQ(optionsMenu.open, 0);
    EXPECT_FALSE(tick({VK_ESCAPE})) << "a closed screen leaves Escape to the game";
}

TEST_F(Options, ABindingTakesTheNewKeySwapsWithTheActionThatHadItAndRefusesEnter) {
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
    tick({VK_RETURN});
    EXPECT_EQ(optionsMenu.capturing, 1);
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
    EXPECT_EQ(configImage[CfgForward], 32 + 6);
}

TEST_F(Options, TheMouseSelectsTurnsAndSteps) {
    optionsMenu.open = 1;
    auto clickAt = [&](int x, int row) {
        cursorX = x;
        cursorY = optionsRowTop + row * optionsRowHeight + 5;
        tick({VK_LBUTTON});
        tick({});
    };
    clickAt(optionsLabelX + 10, OptBlood);
    EXPECT_EQ(optionsMenu.row, OptBlood);
    EXPECT_EQ(configImage[CfgBlood], 0);
    clickAt(optionsValueEnd - 10, OptVolume);
    EXPECT_EQ(soundVolume, 100);
    clickAt(optionsValueX + 5, OptVolume);
    EXPECT_EQ(soundVolume, 90);
    EXPECT_NE(readAll(dir / "settings.txt").find("volume 90\n"), std::string::npos);
    clickAt(optionsLabelX + 10, OptCrosshair);
    EXPECT_EQ(configImage[CfgCrosshair], 1);
    EXPECT_EQ(optionRowAt(10, 100), -1);
}

TEST_F(Options, TheCommandLinesNameIsNotSavedAndResetKeepsTheName) {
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
    EXPECT_EQ(memcmp(saved.data(), fresh, CfgPlayerName), 0);
    EXPECT_STREQ(saved.c_str() + CfgPlayerName, "Alice");
    EXPECT_EQ(windowScale, 1);
    EXPECT_EQ(renderScale, 100);
    EXPECT_EQ(readAll(dir / "settings.txt"), "volume 100\nscale 1\nrender_scale 100\n");
}

// The render scale steps along 50, 75, 100 by the arrows, Enter and Space,
// and clicks on its value's halves, stops at either end and saves each step.
TEST_F(Options, TheRenderScaleStepsBetweenFiftyAndAHundredAndIsSavedAtOnce) {
    optionsMenu.open = 1;
    optionsMenu.row = OptRenderScale;
    EXPECT_STREQ(optionLabel(OptRenderScale), "RENDER SCALE");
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
        tick({});
        EXPECT_EQ(renderScale, s.scale);
        char value[64];
        optionValue(OptRenderScale, value, sizeof value);
        EXPECT_EQ(std::string(value), "< " + std::to_string(s.scale) + "% >");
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
    FILE* p = popen((tool + " show " + config).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char line[256];
    while (fgets(line, sizeof line, p)) shown += line;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(shown.find("sensitivity    30\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("volume         90\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("render_scale   75\n"), std::string::npos) << shown;
    ASSERT_EQ(system((tool + " set scale 3 " + config).c_str()), 0);
    ASSERT_EQ(system((tool + " set render_scale 50 " + config).c_str()), 0);
    ASSERT_EQ(system((tool + " set fire g " + config).c_str()), 0);
    EXPECT_TRUE(readPlayerSettings((dir / "settings.txt").c_str()));
    EXPECT_EQ(windowScale, 3);
    EXPECT_EQ(soundVolume, 90);
    EXPECT_EQ(renderScale, 50);
    EXPECT_EQ((uint8_t)savedFile()[CfgFire], 32 + 6);
    // A bad value is refused as a usage error and the file keeps what it had.
    std::string settingsBefore = readAll(dir / "settings.txt");
    const char* refused[] = {"volume 101", "render_scale 60", "render_scale 200", "render_scale 0",
                             "render_scale 75x", "render_scale ''"};
    for (const char* args : refused) {
        int status = system((tool + " set " + args + " " + config + " 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
    EXPECT_EQ(readAll(dir / "settings.txt"), settingsBefore);
}

// korvane-config knows every setting of the table: each is set by its name
// to a value that is not its default and shown back in the files' words,
// and a value it may not hold is refused without touching either file.
TEST_F(Options, KorvaneConfigSetsAndShowsEverySettingAndRefusesWhatItMayNotHold) {
    ASSERT_TRUE(saveOptions());
    std::string tool = std::string(KORVANE_BINARY_DIR) + "/korvane-config";
    std::string config = (dir / "config.dat").string();
    auto run = [&](const std::string& args) {
        int status = system((tool + " " + args + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string expected;
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        char value[64];
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "Zed");
        else if (s.kind == SettingKey)
            snprintf(value, sizeof value, "%s", keyCodeNames[((int)s.fallback.number + 1) % keyTableSize]);
        else if (s.kind == SettingSwitch)
            snprintf(value, sizeof value, "%s", s.fallback.number != 0 ? "off" : "on");
        else
            formatSettingValue(s, s.fallback.number == s.high ? s.low : s.high, value, sizeof value);
        EXPECT_EQ(run(std::string("set ") + s.name + " '" + value + "' " + config), 0) << s.name << " " << value;
        char line[96];
        snprintf(line, sizeof line, "%-14s %s\n", s.name, value);
        expected += line;
    }
    FILE* p = popen((tool + " show " + config).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string shown;
    char line[256];
    while (fgets(line, sizeof line, p)) shown += line;
    EXPECT_EQ(pclose(p), 0);
    for (size_t at = 0; at < expected.size();) {
        size_t end = expected.find('\n', at) + 1;
        EXPECT_NE(shown.find(expected.substr(at, end - at)), std::string::npos) << expected.substr(at, end - at);
        at = end;
    }
    std::string configBefore = savedFile(), settingsBefore = readAll(dir / "settings.txt");
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        char value[64];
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
        std::ofstream(path) << c.text;
        EXPECT_TRUE(readPlayerSettings(path.c_str()));
        EXPECT_EQ(soundVolume, c.volume) << c.text;
        EXPECT_EQ(windowScale, c.scale) << c.text;
        EXPECT_EQ(renderScale, c.render) << c.text;
    }
    fs::remove(path);
    EXPECT_FALSE(readPlayerSettings(path.c_str()));
    EXPECT_EQ(soundVolume, 100);
    EXPECT_EQ(renderScale, 100);
    for (int32_t render : {50, 75, 100}) {
        soundVolume = 55;
        windowScale = 4;
        renderScale = render;
        ASSERT_TRUE(writePlayerSettings(path.c_str()));
        soundVolume = windowScale = renderScale = 0;
        readPlayerSettings(path.c_str());
        EXPECT_EQ(soundVolume, 55);
        EXPECT_EQ(windowScale, 4);
        EXPECT_EQ(renderScale, render);
    }
    fs::remove(path);
    defaultPlayerSettings();
}

// A long path is written whole: the file beside it whose name is the path
// with its ".new" cut short is not the one written and renamed.
TEST(PlayerSettings, ALongPathIsWrittenWithoutTouchingAFileNamedLikeItsCutTemporary) {
    fs::path dir = fs::temp_directory_path() / ("korvane_long_" + std::to_string(getpid()));
    fs::path deep = dir / std::string(200, 'a') / std::string(200, 'b');
    ASSERT_TRUE(fs::create_directories(deep));
    std::string name = "settings.txt";
    std::string path = (deep / name).string();
    // Longer than 511 bytes with ".new", not without it.
    path = (deep / (std::string(509 - path.size(), 's') + name)).string();
    ASSERT_EQ(path.size(), 509u);
    std::string cut = path + ".n";
    std::ofstream(cut) << "keep";
    soundVolume = 30;
    windowScale = 2;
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
