// The client's lifetime totals: ./score.txt, four lines, each number at the
// seventh character behind a six-character label.
#include "app/score_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bot/bot_player.h"
#include "net/session_table.h"

namespace {

const char* const scorePath = "./score.txt";
const int32_t labelLength = 6;

// The number at the seventh character of a line, 0 when there is none. Hand
// edits may put anything there, so values beyond int32 are clamped instead of
// wrapping.
int64_t numberAfterLabel(const char* line) {
    if (strlen(line) < (size_t)labelLength) return 0;
    errno = 0;
    long long v = strtoll(line + labelLength, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return v;
}

int32_t clampedSum(int64_t a, int64_t b) {
    int64_t s = a + b;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return (int32_t)s;
}

}  // namespace

bool addToScoreFile(const char* path, int32_t score, int32_t kills, int32_t deaths) {
    int64_t old[3] = {0, 0, 0};
    if (FILE* in = fopen(path, "r")) {
        char line[128];
        for (int32_t i = 0; i < 3; i++) {
            if (!fgets(line, sizeof line, in)) break;
            old[i] = numberAfterLabel(line);
            // A line longer than the buffer: skip its rest so the next read
            // starts on the next line.
            size_t n = strlen(line);
            if (n > 0 && line[n - 1] != '\n') {
                int ch;
                while ((ch = fgetc(in)) != EOF && ch != '\n') {}
            }
        }
        fclose(in);
    }
    int32_t s = clampedSum(old[0], score);
    int32_t k = clampedSum(old[1], kills);
    int32_t d = clampedSum(old[2], deaths);
    // With no deaths the quotient is undefined; the kills alone are the
    // ratio a player expects to read then.
    float ratio = d != 0 ? (float)k / (float)d : (float)k;

    // Written beside the old file and renamed over it, so a failed write or a
    // crash midway never leaves a truncated score behind.
    char temp[512];
    int n = snprintf(temp, sizeof temp, "%s.tmp", path);
    if (n < 0 || n >= (int)sizeof temp) return false;
    FILE* out = fopen(temp, "w");
    if (!out) return false;
    bool ok = fprintf(out, "Score:%d\nKill :%d\nDeath:%d\nK/D  :%.2f", s, k, d, ratio) > 0;
    ok = (fflush(out) == 0) && ok;
    ok = (fclose(out) == 0) && ok;
    if (!ok || rename(temp, path) != 0) {
        remove(temp);
        return false;
    }
    return true;
}

void writeScoreFile() {
    // A bot's record is not a person's, however its session ends (a ban, a
    // kick, the host gone): it keeps no score file, where it runs is often
    // the host's own directory.
    if (bot.on) return;
    if (sessionIndex < 0 || sessionIndex >= sessionCount) return;
    const SessionEntry& e = sessionTable[sessionIndex];
    addToScoreFile(scorePath, e.score, e.kills, e.deaths);
}
