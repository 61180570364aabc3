/*
 * Drives a real match from start to recording and reports the first step that fails as text, with
 * an empty string for success. The steps share the games vector: the host must go in first, since
 * later steps read games[0] for its log and type on its console, so callers pass an empty vector.
 * Progress is followed through lines in the host's output. Processes already started stay in the
 * vector on failure, and stopping them is left to the caller.
 */
#include "tests/support/bot_match.h"

#include <unistd.h>

namespace fs = std::filesystem;

std::string startDedicatedHost(std::vector<GameProcess>& games, const fs::path& base, int port,
                               const std::vector<std::string>& hostArgs) {
    if (makeRunDir(base / "host").empty()) return "no run directory for the host";
    std::vector<std::string> args = {"--dedicated", "--port", std::to_string(port)};
    args.insert(args.end(), hostArgs.begin(), hostArgs.end());
    games.push_back(startGame(base / "host", args));
    if (!waitForOutput(games[0], "start server!")) return "the host did not start:\n" + gameOutput(games[0]);
    return "";
}

std::string joinSimpleBots(std::vector<GameProcess>& games, const fs::path& base, int port,
                           const std::vector<std::string>& names) {
    std::string portText = std::to_string(port);
    for (const std::string& name : names) {
        fs::path dir = makeRunDir(base / name);
        games.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", portText, "--simple-bot",
                                        "--name", name}));
        // Waiting inside the loop makes the bots join in the order of names.
        if (!waitForOutput(games[0], name + " join")) return name + " did not join:\n" + gameOutput(games[0]);
    }
    return "";
}

std::string recordThreeSecondsOfAMatch(std::vector<GameProcess>& games, const fs::path& base,
                                       const std::vector<std::string>& hostArgs, fs::path* kept) {
    int port = freeLoopbackPort();
    if (port == 0) return "no free port";
    std::string started = startDedicatedHost(games, base, port, hostArgs);
    if (!started.empty()) return started;
    std::string joined = joinSimpleBots(games, base, port, {"alpha", "bravo"});
    if (!joined.empty()) return joined;
    // Taken only now, because push_back while the bots joined could have moved the vector's
    // elements.
    GameProcess& host = games[0];
    typeLine(host, "start 0");
    if (!waitForOutput(host, "START - ")) return "the match did not start:\n" + gameOutput(host);
    usleep(5000000);
    typeLine(host, "rec");
    if (!waitForOutput(host, "record start")) return "no record start:\n" + gameOutput(host);
    usleep(3000000);
    typeLine(host, "rec");
    if (!waitForOutput(host, "record end")) return "no record end:\n" + gameOutput(host);
    typeLine(host, "quit");
    if (int code = waitForExit(host); code != 0)
        return "the host ended with " + std::to_string(code) + ":\n" + gameOutput(host);
    // The replays directory is read only after the host has exited, so the recording is no longer
    // being written.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(base / "host" / "replays")) files.push_back(e.path());
    if (files.size() != 1) return std::to_string(files.size()) + " recordings kept under replays/, not one";
    *kept = files[0];
    return "";
}
