#pragma once
// The host's ban list of machine identities, banlist.txt.
#include <cstdint>

constexpr int32_t banListSize = 10;

extern uint8_t banList[banListSize][3];  // oldest first
extern int32_t banCount;

// The file the host keeps the list in: "banlist.txt" in the working
// directory once a host starts; empty (no file) until then, so that
// in-process tests keep their bans to themselves.
extern char banListFile[256];

// Empties the list and reads banListFile; a missing file leaves it empty.
void loadBanList();
// Replaces banListFile with the list, one "%02X-%02X-%02X" line per entry,
// written whole and flushed to the disk before it takes the old one's place.
// Called at every change, so a ban outlives a crash.
bool saveBanList();
// Appends an identity, dropping the oldest when the list is full.
void addBan(const uint8_t id[3]);
bool isBanned(const uint8_t id[3]);
// Takes every entry of an identity out of the list; false when it held none.
bool removeBan(const uint8_t id[3]);

// The same with another file name, for tools and tests.
void loadBanListFrom(const char* path);
bool saveBanListTo(const char* path);
