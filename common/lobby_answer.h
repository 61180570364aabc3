#pragma once
// What the lobby program and the game's lobby client agree on about a list
// answer besides its body.
#include <cstdint>

// Servers a page of the list holds at most.
constexpr int32_t lobbyPageSize = 50;
// The header that says how many servers the whole list holds, over all its
// pages: "X-Korvane-Servers: 120". An older lobby sends none.
constexpr char lobbyServersHeader[] = "X-Korvane-Servers";
