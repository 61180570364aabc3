#pragma once
// A dedicated server's metrics in the Prometheus text format: what it holds
// now (players, bots, a match running), what it counted since it started
// (matches, bytes, refused claims, kicks and bans by reason) and how long
// its ticks take. Written on the tick's thread and handed to the metrics
// endpoint, which answers the scrapes on a thread of its own.
#include <cstdint>

// Writes the whole text into out; returns its length (cut at outSize - 1).
int32_t formatServerMetrics(char* out, int32_t outSize);
// Once per tick: every second the text is made anew and handed over.
void serviceServerMetrics();
