#pragma once
// Real game processes for tests: a run directory of their own, standard
// input on a pipe (the dedicated server's console), standard output in a file.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct GameProcess {
    pid_t pid = -1;
    int console = -1;  // write end of the process's standard input
    std::filesystem::path dir;
};

// A fresh run directory: config.dat from the configuration tool, data linked
// to the build's data tree.
std::filesystem::path makeRunDir(const std::filesystem::path& dir);
// A port on 127.0.0.1 that nothing listens on just now.
int freeLoopbackPort();
// Starts <build>/korvane in dir; stdout goes to dir/out.txt, stderr to dir/err.txt.
GameProcess startGame(const std::filesystem::path& dir, const std::vector<std::string>& args);
// Types one line on the process's console.
bool typeLine(const GameProcess& game, const std::string& line);
std::string gameOutput(const GameProcess& game);
// Waits until the output holds `text` `count` times; false on time-out.
bool waitForOutput(const GameProcess& game, const std::string& text, int count = 1,
                   int timeoutMs = 15000);
// Waits for the process to end by itself; its exit status, or -1 after the
// time-out (the process is then killed).
int waitForExit(GameProcess& game, int timeoutMs = 10000);
// SIGTERM, then waitForExit.
int stopGame(GameProcess& game);
int countOf(const std::string& text, const std::string& what);
std::vector<std::string> outputLines(const std::string& text);
