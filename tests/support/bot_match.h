#pragma once
// Real matches on a dedicated host: headless simple-bot clients joining it,
// and a recording made in the middle of one.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

// Starts a dedicated host in base/"host" on 127.0.0.1:port, with hostArgs
// after --dedicated --port, as games[0], and waits for it to serve. "" when
// it does, else what went wrong with its output.
std::string startDedicatedHost(std::vector<GameProcess>& games, const std::filesystem::path& base, int port,
                               const std::vector<std::string>& hostArgs);

// Starts one headless simple-bot client per name, each in base/name, joining
// the host games[0] on port 127.0.0.1:port, and waits for the host to log
// "<name> join". The clients are added to games in order. "" when all joined,
// else what went wrong with the host's output.
std::string joinSimpleBots(std::vector<GameProcess>& games, const std::filesystem::path& base, int port,
                           const std::vector<std::string>& names);

// A dedicated host in base/"host" (with hostArgs after --dedicated --port)
// and two simple bots start mission 0; five seconds in, "rec" records three
// seconds of the match and the host quits. The host goes to games[0]. The
// recording the host kept under replays/ is in *kept; "" when all went so,
// else what went wrong.
std::string recordThreeSecondsOfAMatch(std::vector<GameProcess>& games, const std::filesystem::path& base,
                                       const std::vector<std::string>& hostArgs, std::filesystem::path* kept);
