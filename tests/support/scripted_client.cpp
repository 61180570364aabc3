/*
 * Takes a headless client through its start-up in a fixed order, up to the point where the main
 * loop can run. A refused command line, an unreadable config or a failed start ends the sequence
 * at once with an exit code.
 */
#include "tests/support/scripted_client.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/main_loop.h"
#include "app/room_hooks.h"
#include "common/game_state.h"
#include "window/window.h"
#include "world/mission_list.h"

int startScriptedClient(const char* program, const char* port, const char* name, void (*onStop)(int)) {
    connectRoomHooks();
    loadMissionList(missionListPath, reportOnStandardError);
    std::vector<std::string> args = {"korvane", "--headless", "--join", "127.0.0.1", "--port", port, "--name", name};
    std::vector<char*> av;
    // av points into the strings of args, so args must not change while av is used.
    for (std::string& a : args) av.push_back(a.data());
    CommandLine line;
    char error[256] = "";
    if (parseCommandLine((int)av.size(), av.data(), &line, error, (int)sizeof error) != 0) {
        fprintf(stderr, "%s: %s\n", program, error);
        return 2;
    }
    headlessRun = 1;
    if (!readConfig("config.dat")) return 1;
    applyCommandLine(line);
    if (!platformStart(true)) return 1;
    signal(SIGINT, onStop);
    signal(SIGTERM, onStop);
    signal(SIGPIPE, SIG_IGN);
    if (!startUp()) return 1;
    // Set last, so a failed start never sets it here.
    running = 1;
    return 0;
}
