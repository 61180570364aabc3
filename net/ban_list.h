#pragma once
// The host's ban list of machine identities, banlist.txt.

void loadBanList();
void saveBanList();
