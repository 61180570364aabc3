#include <gtest/gtest.h>

#include <cstring>

#include "sim/characters.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"

namespace {

// Every row that another table points into must exist there; a slip in a
// table would index past the end of another at run time.
TEST(ConstantTables, CrossReferencesStayInsideTheirTables) {
    for (int c = 0; c < characterCount; c++) {
        const CharacterSpec& s = characterTable[c];
        EXPECT_TRUE(s.skin >= 0 && s.skin < skinCount) << c;
        EXPECT_TRUE(validWeapon(s.weapon0)) << c;
        EXPECT_TRUE(validWeapon(s.weapon1)) << c;
        EXPECT_TRUE(s.kind >= KindPerson && s.kind <= KindUnarmed) << c;
        EXPECT_GT(s.health, 0) << c;
    }
    for (int w = 0; w < weaponCount; w++) {
        EXPECT_EQ(strlen(weaponNames[w]), 12u) << w;
        // Magazines and their doubled reserve are stored in bytes.
        EXPECT_LE(2 * weaponTable[w].magazineSize, 255) << w;
    }
    for (int s = 0; s < skinCount; s++) EXPECT_EQ(strncmp(skinFiles[s], "./data/model/", 13), 0) << s;
}

TEST(ConstantTables, WeaponTableIsPackedForItsChecksum) {
    EXPECT_EQ(sizeof weaponTable, 1334u);
    // Column 28 of row 22 is the last value of the table.
    const int16_t* values = (const int16_t*)weaponTable;
    EXPECT_EQ(values[22 * weaponColumns + 28], weaponTable[22].silenced);
    EXPECT_EQ(values[12 * weaponColumns + 4], weaponTable[12].magazineSize);
}

TEST(ConstantTables, MissionRowsNameTheirFiles) {
    for (int m = 0; m < builtInMissionCount; m++) {
        const Mission& row = builtInMissions[m];
        size_t n = strlen(row.directory);
        EXPECT_EQ(strncmp(row.directory, "./data/map", 10), 0) << m;
        EXPECT_EQ(row.directory[n - 1], '/') << m;
        EXPECT_STREQ(row.baseName, "temp") << m;
        EXPECT_NE(row.nightTint[0] - '0', 1) << m;
        for (int k = 0; k < m; k++) EXPECT_STRNE(row.directory, builtInMissions[k].directory);
    }
    EXPECT_EQ(nextMissionAfter(12), 0);
    EXPECT_EQ(nextMissionAfter(3), 4);
}

}  // namespace
