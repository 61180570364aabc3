// The built-in missions as arenas: both teams have six seats out of each
// other's sight, a player can walk from one team's seats to the other's and
// to every weapon lying in the level without climbing more than a stair's
// riser at a time, weapons lie with at least a full magazine, and the
// breakable articles come in many types.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <algorithm>
#include <deque>
#include <map>

#include "sim/characters.h"
#include "tools/mapc/map_files.h"
#include "world/weapon_table.h"

static const std::string dataDir = std::string(KORVANE_RUN_DIR) + "/data/";
static const char* const missionDirs[13] = {"map1", "map3", "map5", "map9", "map2", "map14", "map10",
                                             "map15", "map12", "map13", "map7d", "map4d", "map16"};

constexpr float cell = 0.25f;       // grid spacing of the walk test
constexpr float riser = 0.31f;      // the highest step a walk may climb (stairs are 0.3)
constexpr float bodyHeights[3] = {0.3f, 1.0f, 1.7f};

static Level level;

struct Floor {
    float y;
};

// The walkable floors of a mission on a grid: for every cell the tops of the
// blocks over it that a body can stand on without touching another block.
struct WalkGrid {
    float x0 = 0, z0 = 0;
    int nx = 0, nz = 0;
    std::vector<std::vector<int>> blocksOver;  // per cell
    std::vector<std::vector<float>> floors;    // per cell, heights
    std::vector<std::vector<char>> reached;

    int index(int i, int k) const { return k * nx + i; }
    bool cellOf(float x, float z, int& i, int& k) const {
        i = int(floorf((x - x0) / cell));
        k = int(floorf((z - z0) / cell));
        return i >= 0 && k >= 0 && i < nx && k < nz;
    }
};

static bool insideAny(const std::vector<int>& blocks, Vec3 p) {
    for (int b : blocks)
        if (pointInBlock(level, b, p)) return true;
    return false;
}

static void buildGrid(WalkGrid& g) {
    Vec3 lo = level.boundLow[0], hi = level.boundHigh[0];
    for (int b = 1; b < level.blockCount; b++) {
        lo = {fminf(lo.x, level.boundLow[b].x), 0, fminf(lo.z, level.boundLow[b].z)};
        hi = {fmaxf(hi.x, level.boundHigh[b].x), 0, fmaxf(hi.z, level.boundHigh[b].z)};
    }
    g.x0 = lo.x;
    g.z0 = lo.z;
    g.nx = int((hi.x - lo.x) / cell) + 1;
    g.nz = int((hi.z - lo.z) / cell) + 1;
    g.blocksOver.assign(size_t(g.nx) * g.nz, {});
    g.floors.assign(size_t(g.nx) * g.nz, {});
    g.reached.assign(size_t(g.nx) * g.nz, {});
    for (int b = 0; b < level.blockCount; b++) {
        int i0, k0, i1, k1;
        g.cellOf(level.boundLow[b].x - cell, level.boundLow[b].z - cell, i0, k0);
        g.cellOf(level.boundHigh[b].x + cell, level.boundHigh[b].z + cell, i1, k1);
        for (int k = std::max(k0, 0); k <= std::min(k1, g.nz - 1); k++)
            for (int i = std::max(i0, 0); i <= std::min(i1, g.nx - 1); i++) g.blocksOver[g.index(i, k)].push_back(b);
    }
    for (int k = 0; k < g.nz; k++)
        for (int i = 0; i < g.nx; i++) {
            float x = g.x0 + (i + 0.5f) * cell, z = g.z0 + (k + 0.5f) * cell;
            const std::vector<int>& over = g.blocksOver[g.index(i, k)];
            for (int b : over) {
                // Every block's face 1 is its top; the vertical through the
                // cell meets its plane at the floor height.
                Vec3 n = level.faceNormal[b][1], c = level.faceCentre[b][1];
                if (n.y < 0.05f) continue;
                float y = c.y - (n.x * (x - c.x) + n.z * (z - c.z)) / n.y;
                if (!pointInBlock(level, b, {x, y - 0.02f, z})) continue;
                bool clear = !insideAny(over, {x, y + 0.05f, z});
                for (float h : bodyHeights) clear = clear && !insideAny(over, {x, y + h, z});
                if (clear) g.floors[g.index(i, k)].push_back(y);
            }
            g.reached[g.index(i, k)].assign(g.floors[g.index(i, k)].size(), 0);
        }
}

// The floor a body standing (or an object falling) at p ends up on: the
// highest floor of its cell no more than a riser above p.
static int floorUnder(const WalkGrid& g, Vec3 p, int& cellIndex) {
    int i, k;
    if (!g.cellOf(p.x, p.z, i, k)) return -1;
    cellIndex = g.index(i, k);
    int best = -1;
    const std::vector<float>& f = g.floors[cellIndex];
    for (int j = 0; j < int(f.size()); j++)
        if (f[j] <= p.y + riser && (best < 0 || f[j] > f[best])) best = j;
    return best;
}

// Spreads over neighbouring cells, up at most a riser, down any height.
static void walkFrom(WalkGrid& g, Vec3 start) {
    for (auto& r : g.reached) std::fill(r.begin(), r.end(), 0);
    int c, f = floorUnder(g, start, c);
    ASSERT_GE(f, 0) << "no floor under " << start.x << " " << start.y << " " << start.z;
    std::vector<std::pair<int, int>> open = {{c, f}};
    g.reached[c][f] = 1;
    while (!open.empty()) {
        auto [at, floor] = open.back();
        open.pop_back();
        int i = at % g.nx, k = at / g.nx;
        float y = g.floors[at][floor];
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : step) {
            int ni = i + s[0], nk = k + s[1];
            if (ni < 0 || nk < 0 || ni >= g.nx || nk >= g.nz) continue;
            int next = g.index(ni, nk);
            // Stepping onto the highest floor within reach, as a body would.
            int best = -1;
            for (int j = 0; j < int(g.floors[next].size()); j++)
                if (g.floors[next][j] <= y + riser && (best < 0 || g.floors[next][j] > g.floors[next][best])) best = j;
            if (best < 0 || g.reached[next][best]) continue;
            g.reached[next][best] = 1;
            open.push_back({next, best});
        }
    }
}

static bool reachable(const WalkGrid& g, Vec3 p) {
    int c, f = floorUnder(g, p, c);
    return f >= 0 && g.reached[c][f];
}

static int teamOf(const LevelPoint& p) {
    for (int j = 0; j < level.pointCount; j++)
        if (level.point[j].label == uint8_t(p.param1) && level.point[j].kind == 4) return level.point[j].param2;
    return -1;
}

static int characterOf(const LevelPoint& p) {
    for (int j = 0; j < level.pointCount; j++)
        if (level.point[j].label == uint8_t(p.param1) && level.point[j].kind == 4) return level.point[j].param1;
    return -1;
}

static Vec3 feetOf(const LevelPoint& p) { return {p.x * 0.1f, p.y * 0.1f, p.z * 0.1f}; }

// Walking distances, in cells, from start to every floor reached: up at most
// a riser, down any height, as walkFrom spreads.
static std::map<std::pair<int, int>, int> distancesFrom(const WalkGrid& g, Vec3 start) {
    std::map<std::pair<int, int>, int> distance;
    int c, f = floorUnder(g, start, c);
    if (f < 0) return distance;
    std::deque<std::pair<int, int>> open = {{c, f}};
    distance[{c, f}] = 0;
    while (!open.empty()) {
        auto [at, floor] = open.front();
        open.pop_front();
        int here = distance[{at, floor}];
        int i = at % g.nx, k = at / g.nx;
        float y = g.floors[at][floor];
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : step) {
            int ni = i + s[0], nk = k + s[1];
            if (ni < 0 || nk < 0 || ni >= g.nx || nk >= g.nz) continue;
            int next = g.index(ni, nk);
            int best = -1;
            for (int j = 0; j < int(g.floors[next].size()); j++)
                if (g.floors[next][j] <= y + riser && (best < 0 || g.floors[next][j] > g.floors[next][best])) best = j;
            if (best < 0 || distance.count({next, best})) continue;
            distance[{next, best}] = here + 1;
            open.push_back({next, best});
        }
    }
    return distance;
}

class MissionLayout : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string base = dataDir + GetParam() + "/";
        ASSERT_TRUE(readBlockFile((base + "temp.bd1").c_str(), level));
        ASSERT_TRUE(readPointFile((base + "temp.pd1").c_str(), level));
        prepareLevel(level);
        for (int i = 0; i < level.pointCount; i++) {
            const LevelPoint& p = level.point[i];
            if (p.kind == 1 && p.label == 0) {
                int team = teamOf(p);
                ASSERT_TRUE(team == 0 || team == 1);
                seats[team].push_back(feetOf(p));
            }
        }
    }
    std::vector<Vec3> seats[2];
};

TEST_P(MissionLayout, sixSeatsASideThatCannotSeeTheEnemySeats) {
    ASSERT_EQ(seats[0].size(), 6u);
    ASSERT_EQ(seats[1].size(), 6u);
    for (Vec3 r : seats[0])
        for (Vec3 b : seats[1])
            EXPECT_TRUE(segmentHitsLevel(level, {r.x, r.y + 1.9f, r.z}, {b.x, b.y + 1.9f, b.z}))
                << "RED seat at " << r.x << "," << r.z << " sees BLUE seat at " << b.x << "," << b.z;
}

TEST_P(MissionLayout, everySeatAndWeaponCanBeWalkedToFromBothTeams) {
    WalkGrid g;
    buildGrid(g);
    for (int team = 0; team < 2; team++) {
        walkFrom(g, seats[team][0]);
        for (Vec3 s : seats[0]) EXPECT_TRUE(reachable(g, s)) << "team " << team << " cannot reach " << s.x << "," << s.z;
        for (Vec3 s : seats[1]) EXPECT_TRUE(reachable(g, s)) << "team " << team << " cannot reach " << s.x << "," << s.z;
        for (int i = 0; i < level.pointCount; i++)
            if (level.point[i].kind == 2) {
                Vec3 w = feetOf(level.point[i]);
                EXPECT_TRUE(reachable(g, w)) << "team " << team << " cannot reach the weapon at " << w.x << ","
                                             << w.y << "," << w.z;
            }
    }
}

TEST_P(MissionLayout, weaponsLieLoadedAndArticlesAreVaried) {
    int weapons = 0;
    std::set<int> articleTypes;
    for (int i = 0; i < level.pointCount; i++) {
        const LevelPoint& p = level.point[i];
        if (p.kind == 2) {
            weapons++;
            ASSERT_TRUE(p.param1 > 0 && p.param1 < weaponCount);
            int rounds = uint8_t(p.param2), magazine = weaponTable[int(p.param1)].magazineSize;
            EXPECT_GE(rounds, magazine) << weaponNames[int(p.param1)] << " lies with less than one magazine";
        }
        if (p.kind == 5) articleTypes.insert(p.param1);
    }
    EXPECT_GE(weapons, 8);
    EXPECT_GE(articleTypes.size(), 8u);
}

// Both sides start equally armed: the same weapons and health seat for seat.
// (DESERT EAGLE + M4 against DESERT EAGLE + M249 at the same health was
// measured by the bots' match benchmark to favour the M249's side, 60 % of
// the wins and 75 % on one mission.)
TEST_P(MissionLayout, bothTeamsStartWithLoadoutsOfEqualStrength) {
    struct Loadout {
        int health, weaponA, weaponB;
        bool operator<(const Loadout& o) const {
            return std::tie(health, weaponA, weaponB) < std::tie(o.health, o.weaponA, o.weaponB);
        }
        bool operator==(const Loadout& o) const { return !(*this < o) && !(o < *this); }
    };
    std::vector<Loadout> side[2];
    for (int i = 0; i < level.pointCount; i++) {
        const LevelPoint& p = level.point[i];
        if (p.kind != 1 || p.label != 0) continue;
        int team = teamOf(p), row = characterOf(p);
        ASSERT_TRUE(validCharacter(row));
        const CharacterSpec& c = characterTable[row];
        side[team].push_back({c.health, std::min(c.weapon0, c.weapon1), std::max(c.weapon0, c.weapon1)});
    }
    for (auto& s : side) std::sort(s.begin(), s.end());
    EXPECT_TRUE(side[0] == side[1]) << "RED and BLUE start with different weapons or health";
}

// The fights happen between the two teams: every seat of one side walks as
// far to the middle of the level, half-way between the teams, as the other
// side's seats do (within a tenth, and two units).
TEST_P(MissionLayout, bothTeamsWalkAsFarToTheMiddle) {
    WalkGrid g;
    buildGrid(g);
    Vec3 centre[2] = {{0, 0, 0}, {0, 0, 0}};
    for (int team = 0; team < 2; team++) {
        for (Vec3 s : seats[team]) centre[team] = {centre[team].x + s.x, 0, centre[team].z + s.z};
        centre[team] = {centre[team].x / float(seats[team].size()), 0, centre[team].z / float(seats[team].size())};
    }
    // The middle, or where a pillar stands there, two spots beside it on
    // either side of it (half turn about it), so that neither side is nearer
    // by the choice.
    Vec3 middle{(centre[0].x + centre[1].x) * 0.5f, 0, (centre[0].z + centre[1].z) * 0.5f};
    const float offsets[][2] = {{0, 0}, {1.5f, 0}, {0, 1.5f}, {3, 0}, {0, 3}, {4.5f, 0}, {0, 4.5f}};
    float total[2] = {0, 0};
    bool measured = false;
    for (const auto& o : offsets) {
        float sum[2] = {0, 0};
        bool all = true;
        for (float sign : {1.0f, -1.0f}) {
            Vec3 spot{middle.x + sign * o[0], 0, middle.z + sign * o[1]};
            int c, f = -1;
            // The lowest floor there, where a body walking through stands.
            for (float lift = -10.0f; lift < 12.0f && f < 0; lift += 0.25f) f = floorUnder(g, {spot.x, lift, spot.z}, c);
            if (f < 0) {
                all = false;
                break;
            }
            auto distance = distancesFrom(g, {spot.x, g.floors[c][f], spot.z});
            for (int team = 0; team < 2 && all; team++)
                for (Vec3 s : seats[team]) {
                    int sc, sf = floorUnder(g, s, sc);
                    if (sf < 0 || !distance.count({sc, sf})) {
                        all = false;
                        break;
                    }
                    sum[team] += float(distance[{sc, sf}]) * cell / float(seats[team].size()) * 0.5f;
                }
        }
        if (!all) continue;
        total[0] = sum[0], total[1] = sum[1];
        measured = true;
        break;
    }
    ASSERT_TRUE(measured) << "no floor by the middle from which every seat is walked to";
    EXPECT_NEAR(total[0], total[1], 2.0f + 0.1f * (total[0] + total[1]) * 0.5f)
        << "RED walks " << total[0] << " to the middle, BLUE " << total[1];
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, MissionLayout, ::testing::ValuesIn(missionDirs),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
