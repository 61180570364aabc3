#pragma once
// The name the host gives a joining player: one no other player on the
// server has, so that nobody can pose as somebody else in the notices.
#include <cstdint>

const int32_t playerNameBytes = 20;  // a session entry's name, without its NUL

// Writes into out (playerNameBytes + 1 bytes) the name entry `index` gets for
// the wanted one: "player" for an empty name; the wanted name itself unless
// "<none>" or the name of another active entry (compared byte for byte,
// ASCII letters in either case); otherwise that name with the first free
// suffix "(2)", "(3)", ..., its start cut at a UTF-8 character boundary so
// that the whole fits.
void choosePlayerName(int32_t index, const char* wanted, char* out);
