// korvane-server: the program without a window. Its ELF file needs no SDL,
// OpenGL, X or Dear ImGui library, it runs the dedicated host and the
// headless bots with the game's command line, its host starts bots of its
// own program, and a run that would need a window is refused.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

const std::string serverProgram = std::string(KORVANE_BINARY_DIR) + "/korvane-server";
const std::string windowedProgram = std::string(KORVANE_BINARY_DIR) + "/korvane";

// The libraries a window would bring: SDL, OpenGL (GL, GLX, EGL, GLdispatch),
// the X and Wayland clients, Dear ImGui.
const std::regex windowLibrary(R"((^|/)lib(SDL|GL|OpenGL|EGL|X11|Xext|xcb|wayland|imgui|ImGui|Xrandr|Xi)[^/]*\.so)");

// The DT_NEEDED entries of a 64-bit little-endian ELF file, read from its
// section headers: the dynamic section and the string table it links to.
// Empty with *error set when the file is no such ELF file.
std::vector<std::string> neededLibraries(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    auto fits = [&](uint64_t at, uint64_t size) { return at <= bytes.size() && size <= bytes.size() - at; };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header)) return *error = "too short", needed;
    memcpy(&header, bytes.data(), sizeof header);
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr))
        return *error = "not a 64-bit little-endian ELF file", needed;
    auto section = [&](uint32_t index, Elf64_Shdr* out) {
        uint64_t at = header.e_shoff + (uint64_t)index * sizeof(Elf64_Shdr);
        if (index >= header.e_shnum || !fits(at, sizeof *out)) return false;
        memcpy(out, bytes.data() + at, sizeof *out);
        return true;
    };
    bool sawDynamic = false;
    for (uint32_t i = 0; i < header.e_shnum; i++) {
        Elf64_Shdr dynamic, strings;
        if (!section(i, &dynamic) || dynamic.sh_type != SHT_DYNAMIC) continue;
        if (!section(dynamic.sh_link, &strings) || !fits(dynamic.sh_offset, dynamic.sh_size) ||
            !fits(strings.sh_offset, strings.sh_size))
            return *error = "a dynamic section out of the file", needed;
        sawDynamic = true;
        for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            memcpy(&entry, bytes.data() + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
            const char* name = bytes.data() + strings.sh_offset + entry.d_un.d_val;
            needed.emplace_back(name, strnlen(name, strings.sh_size - entry.d_un.d_val));
        }
    }
    if (!sawDynamic) *error = "no dynamic section";
    return needed;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

TEST(ServerProgram, ItsElfFileNeedsNoWindowLibraryWhereTheGamesNeedsSdlAndGl) {
    std::string error;
    std::vector<std::string> server = neededLibraries(serverProgram, &error);
    ASSERT_EQ(error, "") << serverProgram;
    ASSERT_FALSE(server.empty());
    EXPECT_NE(joined(server).find("libc.so"), std::string::npos) << joined(server);
    for (const std::string& name : server) EXPECT_FALSE(std::regex_search(name, windowLibrary)) << name;
    // The same reading of the windowed program finds what the server must not have.
    std::vector<std::string> game = neededLibraries(windowedProgram, &error);
    ASSERT_EQ(error, "") << windowedProgram;
    int window = 0;
    for (const std::string& name : game) window += std::regex_search(name, windowLibrary);
    EXPECT_GE(window, 2) << joined(game);
    EXPECT_NE(joined(game).find("libSDL2"), std::string::npos) << joined(game);
}

TEST(ServerProgram, NoLibraryItLoadsBringsAWindowLibraryEither) {
    if (system("command -v ldd > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ldd here";
    // ldd lists every library the loader maps, those of the libraries too.
    fs::path dir = freshTempDir("korvane_ldd");
    std::string command = "ldd " + serverProgram + " > " + (dir / "ldd.txt").string() + " 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    std::string listed = readText(dir / "ldd.txt");
    EXPECT_NE(listed.find("libc.so"), std::string::npos) << listed;
    for (const std::string& line : outputLines(listed)) EXPECT_FALSE(std::regex_search(line, windowLibrary)) << line;
    EXPECT_EQ(listed.find("not found"), std::string::npos) << listed;
    fs::remove_all(dir);
}

TEST(ServerProgram, TheDedicatedHostStartsBotsOfItsOwnProgramThatJoinAndEndsCleanly) {
    fs::path dir = freshRunDir("korvane_server");
    ASSERT_FALSE(dir.empty());
    int port = freeLoopbackPort();
    GameProcess host = startProcess({serverProgram, "--dedicated", "--port", std::to_string(port), "--bots", "2"}, dir);
    ASSERT_TRUE(waitForOutput(host, " join", 2, 10000)) << gameOutput(host) << gameErrors(host);
    // Each bot is a child of the host running korvane-server itself.
    std::string children = readText("/proc/" + std::to_string(host.pid) + "/task/" + std::to_string(host.pid) +
                                    "/children");
    std::istringstream pids(children);
    int bots = 0;
    for (pid_t pid; pids >> pid;) {
        std::error_code failed;
        fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", failed);
        ASSERT_FALSE(failed) << pid;
        EXPECT_EQ(fs::weakly_canonical(exe), fs::weakly_canonical(serverProgram)) << pid;
        bots++;
    }
    EXPECT_EQ(bots, 2) << children;
    EXPECT_EQ(stopGame(host), 0) << gameOutput(host) << gameErrors(host);
    fs::remove_all(dir);
}

TEST(ServerProgram, AHeadlessBotOfTheServerProgramJoinsAWindowedProgramsHost) {
    fs::path dir = freshRunDir("korvane_server_bot");
    ASSERT_FALSE(dir.empty());
    int port = freeLoopbackPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port)});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
    GameProcess bot = startProcess({serverProgram, "--headless", "--join", "127.0.0.1", "--port", std::to_string(port),
                                    "--name", "probe", "--bot"},
                                   dir, {.out = "bot_out.txt", .err = "bot_err.txt"});
    EXPECT_TRUE(waitForOutput(host, "probe join\n")) << gameOutput(host) << gameErrors(bot);
    EXPECT_EQ(stopGame(host), 0);
    // Its host gone, the bot ends by itself, as a failure: it did not choose to.
    EXPECT_EQ(waitForExit(bot), 1) << gameErrors(bot);
    fs::remove_all(dir);
}

TEST(ServerProgram, ARunThatWouldNeedAWindowIsRefusedWithTheWayToRunIt) {
    fs::path dir = freshTempDir("korvane_server_window");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--host"}, {"--join", "127.0.0.1"}}) {
        std::vector<std::string> argv = {serverProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        GameProcess run = startProcess(argv, dir);
        EXPECT_EQ(waitForExit(run), 2) << joined(args);
        EXPECT_NE(gameErrors(run).find("opens no window; run a server with --dedicated"), std::string::npos)
            << gameErrors(run);
    }
    GameProcess version = startProcess({serverProgram, "--version"}, dir);
    EXPECT_EQ(waitForExit(version), 0);
    EXPECT_EQ(gameOutput(version).rfind("korvane ", 0), 0u) << gameOutput(version);
    fs::remove_all(dir);
}

}  // namespace
