// The machine identity's float32 arithmetic on fixed values.
#include <gtest/gtest.h>

#include <cstring>

#include "net/identity.h"

namespace {

MachineValues values(uint32_t p, uint32_t t, uint32_t r, uint32_t dlo, uint32_t dhi, uint32_t b,
                     uint32_t vmaj, uint32_t vmin, uint32_t m, const char* name, uint32_t cp) {
    MachineValues v;
    memset(&v, 0, sizeof v);
    v.processors = p;
    v.processorType = t;
    v.revision = r;
    v.diskLow = dlo;
    v.diskHigh = dhi;
    v.build = b;
    v.versionMajor = vmaj;
    v.versionMinor = vmin;
    v.memory = m;
    strncpy(v.name, name, sizeof v.name - 1);
    v.codePage = cp;
    return v;
}

struct IdentityCase {
    MachineValues input;
    uint8_t expected[3];
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

// Expected bytes come from an exact-fraction model of the arithmetic, each
// step rounded once to float32.
TEST_P(Identity, Float32ArithmeticOnFixedValues) {
    uint8_t id[3];
    envIdFromValues(GetParam().input, id);
    EXPECT_EQ(id[0], GetParam().expected[0]);
    EXPECT_EQ(id[1], GetParam().expected[1]);
    EXPECT_EQ(id[2], GetParam().expected[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Identity,
    ::testing::Values(
        IdentityCase{values(4, 8664, 0x5E03, 1000000000, 1, 19045, 10, 0, 0xFFFFFFFF, "KORVANE-PC", 437),
                     {96, 82, 197}},
        // The same machine with code page 932: only the top bit of byte 2 changes.
        IdentityCase{values(4, 8664, 0x5E03, 1000000000, 1, 19045, 10, 0, 0xFFFFFFFF, "KORVANE-PC", 932),
                     {96, 82, 69}},
        // Names are signed bytes; the disk's high word is subtracted at half weight.
        IdentityCase{values(1, 586, 0x0F0A, 0xFFFFFFFF, 0xFFFFFFFF, 2600, 5, 1, 536346624, "\xe9t\xe9", 437),
                     {117, 98, 155}},
        // Every query failed: the constants alone.
        IdentityCase{values(0, 0, 0, 0, 0, 0, 0, 0, 0, "", 437), {250, 250, 250}}));

TEST(Identity, ThisMachineIsStableAndMarksItsCodePage) {
    uint8_t first[3];
    memcpy(first, computeEnvId(), 3);
    const uint8_t* second = computeEnvId();
    EXPECT_EQ(memcmp(first, second, 3), 0);
    EXPECT_EQ(memcmp(first, envId, 3), 0);
    MachineValues mine = readMachineValues();
    EXPECT_GT(mine.processors, 0u);
    EXPECT_GT(mine.memory, 0u);
    EXPECT_LT(strlen(mine.name), 16u);
    EXPECT_EQ((envId[2] & 0x80) != 0, mine.codePage != 932);
}

}  // namespace
