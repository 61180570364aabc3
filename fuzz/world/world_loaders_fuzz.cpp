// Every input is read as a block file, a point file and a briefing, the way a
// mission start reads them, and the loaded level then answers queries.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/fx_tables.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/ground_weapon_table.h"
#include "world/points.h"
#include "world/seat_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseBlockData(data, size);
    buildBlockGeometry();
    (void)computeBlockChecksum("", data, size);

    clearHumans();
    clearGroundWeapons();
    clearArticles();
    resetSeats();
    parsePointData(data, size);
    placeMissionPoints();
    for (int i = 0; i < 30; i++) updateArticles();
    (void)parseBriefingSky(data, size);

    // Probe around the placed points so the queries meet the fuzzed blocks.
    for (int i = 0; i < pointCount && i < 8; i++) {
        Vec3 p{points[i].x, points[i].y, points[i].z};
        Vec3 q{p.x + 0.7f, p.y - 1.5f, p.z + 0.3f};
        Vec3 hit;
        (void)pointInBlocks(p);
        int face = 0;
        (void)findBlockAt(p, i, &face);
        (void)segmentBlocked(p, q);
        int id = segmentNearestHit(p, q, &hit);
        (void)faceNormal(id);
        float x = q.x, y = q.y, z = q.z;
        (void)slideAgainstBlocks(q, x, y, z, p.x, p.y, p.z, i, i % 3);
    }
    return 0;
}
