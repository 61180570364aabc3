/*
 * Builds the metrics text from counters kept elsewhere and publishes it. serviceServerMetrics
 * decides when, formatServerMetrics appends each metric to a static buffer through a Writer, and
 * publishMetrics gets the finished text with its length. Each metric begins with family, since the
 * format wants the HELP and TYPE lines ahead of the samples.
 */
#include "app/server_metrics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/tick_timing.h"
#include "chat/metrics_endpoint.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "match/host_bots.h"
#include "match/server_counters.h"
#include "net/transport.h"

namespace {

constexpr int32_t publishEveryTicks = 33;  // about a second

char metricsText[metricsTextMax];

// An append position in the caller's buffer; length leaves out the terminator and stays below
// size.
struct Writer {
    char* out;
    int32_t size;
    int32_t length;
};

void put(Writer& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the full text would have had, so the new length is capped. With
// size 100 and length 90, a text of 20 characters is cut to 9 and length becomes 99; later calls
// then return at once.
void put(Writer& w, const char* format, ...) {
    if (w.length >= w.size - 1) return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(w.out + w.length, (size_t)(w.size - w.length), format, args);
    va_end(args);
    if (n < 0) return;
    w.length = w.length + n >= w.size ? w.size - 1 : w.length + n;
}

void family(Writer& w, const char* name, const char* type, const char* help) {
    put(w, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

// Kind names are the host's own words, but are written escaped all the same.
void labelValue(Writer& w, const char* text) {
    // Backslash, double quote and line feed are the characters the format wants escaped in a label
    // value.
    for (const char* p = text; *p; p++) {
        if (*p == '\\' || *p == '"')
            put(w, "\\%c", *p);
        else if (*p == '\n')
            put(w, "\\n");
        else
            put(w, "%c", *p);
    }
}

// Writes one sample per kind counted so far; with none, only the HELP and TYPE lines appear.
void countsByKind(Writer& w, const char* name, const char* label, const char* help, const KindCounts& counts) {
    family(w, name, "counter", help);
    for (int32_t i = 0; i < counts.used && i < countedKindsMax; i++) {
        put(w, "%s{%s=\"", name, label);
        labelValue(w, counts.kinds[i].name);
        put(w, "\"} %llu\n", (unsigned long long)counts.kinds[i].count);
    }
}

}  // namespace

int32_t formatServerMetrics(char* out, int32_t outSize) {
    Writer w{out, outSize, 0};
    // Leaves a valid empty string even if nothing is appended; with a size of 0 the buffer is not
    // touched and the result is 0.
    if (outSize > 0) out[0] = '\0';
    int32_t people = 0;
    int32_t bots = 0;
    countAdmitted(&people, &bots);
    family(w, "korvane_players", "gauge", "People admitted, bots not counted.");
    put(w, "korvane_players %d\n", (int)people);
    family(w, "korvane_bots", "gauge", "The host's own bots admitted.");
    put(w, "korvane_bots %d\n", (int)bots);
    family(w, "korvane_max_players", "gauge", "Player seats.");
    put(w, "korvane_max_players %d\n", (int)maxPlayers.load());
    family(w, "korvane_match_running", "gauge", "1 while a match is played.");
    put(w, "korvane_match_running %d\n", gameState == Playing ? 1 : 0);
    family(w, "korvane_matches_started_total", "counter", "Matches started.");
    put(w, "korvane_matches_started_total %llu\n", (unsigned long long)matchesStarted);
    family(w, "korvane_tick_work_seconds", "summary", "Work of each match tick, the pacer's wait not included.");
    // The percentiles come in milliseconds and are divided into seconds, so 4.25 ms is written as
    // 0.004250. The sum below is in seconds already. All of them stay at zero unless tick timing
    // is switched on.
    put(w, "korvane_tick_work_seconds{quantile=\"0.5\"} %.6f\n", tickWorkPercentile(50) / 1000.0);
    put(w, "korvane_tick_work_seconds{quantile=\"0.99\"} %.6f\n", tickWorkPercentile(99) / 1000.0);
    put(w, "korvane_tick_work_seconds_sum %.6f\n", totalTickWork());
    put(w, "korvane_tick_work_seconds_count %d\n", (int)timedTickCount());
    family(w, "korvane_received_bytes_total", "counter", "Bytes read from the players' connections.");
    put(w, "korvane_received_bytes_total %llu\n", (unsigned long long)bytesReceivedTotal());
    family(w, "korvane_sent_bytes_total", "counter", "Bytes written to the players' connections.");
    put(w, "korvane_sent_bytes_total %llu\n", (unsigned long long)bytesSentTotal());
    countsByKind(w, "korvane_refused_claims_total", "kind", "Claims of clients the host's checks refused, by kind.",
                 refusedClaims);
    countsByKind(w, "korvane_kicks_total", "reason", "Players kicked, by reason.", kicksByReason);
    countsByKind(w, "korvane_bans_total", "reason", "Players banned, by reason.", bansByReason);
    return w.length;
}

void serviceServerMetrics() {
    // With port 0 no text is made at all.
    if (metricsPort() == 0) return;
    static int32_t lastPublished = 0;
    // Lets the first call publish at once, whatever frameCount is by then.
    static bool published = false;
    if (published && frameCount - lastPublished < publishEveryTicks) return;
    published = true;
    lastPublished = frameCount;
    int32_t n = formatServerMetrics(metricsText, (int32_t)sizeof metricsText);
    publishMetrics(metricsText, n);
}
