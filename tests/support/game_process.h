#pragma once
// The real programs started by tests: a run directory of their own, standard
// input on a pipe (the dedicated server's console), standard output and error
// in files, exit codes read back.
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/loopback.h"

struct GameProcess {
    pid_t pid = -1;
    int console = -1;  // write end of the process's standard input
    std::filesystem::path dir;
    std::filesystem::path outPath, errPath;
};

// Where a started process's standard output and error go; relative names
// are inside its directory, and one name for both gathers them in one file.
struct ProcessLogs {
    std::string out = "out.txt";
    std::string err = "err.txt";
};

// A fresh run directory: config.dat from the configuration tool, data linked
// to the build's data tree. Empty when the tool fails.
std::filesystem::path makeRunDir(const std::filesystem::path& dir);
// A new empty directory /tmp/<prefix>_XXXXXX.
std::filesystem::path freshTempDir(const std::string& prefix);
// makeRunDir on a new directory /tmp/<prefix>_XXXXXX.
std::filesystem::path freshRunDir(const std::string& prefix);

// Starts argv[0] in dir with the extra "NAME=value" environment.
GameProcess startProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                         const ProcessLogs& logs = {}, const std::vector<std::string>& environment = {});
// Starts <build>/korvane in dir.
GameProcess startGame(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const ProcessLogs& logs = {}, const std::vector<std::string>& environment = {});
// Types one line on the process's console.
bool typeLine(const GameProcess& game, const std::string& line);
std::string gameOutput(const GameProcess& game);
std::string gameErrors(const GameProcess& game);
// Waits until the output holds `text` `count` times; false on time-out.
bool waitForOutput(const GameProcess& game, const std::string& text, int count = 1, int timeoutMs = 15000);
// True once the process has ended by itself (it is then reaped: pid becomes -1).
bool hasEnded(GameProcess& game);
// Waits for the process to end by itself: its exit status, 128 + the signal
// that ended it, or -1 after the time-out (the process is then killed).
int waitForExit(GameProcess& game, int timeoutMs = 10000);
// Sends `signal` (SIGTERM unless told), then waitForExit.
int stopGame(GameProcess& game, int signal = SIGTERM, int timeoutMs = 10000);

// Ends the process when the test leaves the scope, after a failed assertion
// too, so that nothing a test started outlives it.
struct StoppedAtEnd {
    GameProcess& game;
    ~StoppedAtEnd() { stopGame(game); }
};

std::string readText(const std::filesystem::path& path);
int countOf(const std::string& text, const std::string& what);
std::vector<std::string> outputLines(const std::string& text);
