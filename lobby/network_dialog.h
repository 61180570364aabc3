#pragma once
// The start-up network dialog: host or join, and its settings.

void runNetworkDialog();
void saveFetchCountdown();
