// The machine identity: the hash of fixed values, and this machine's.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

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

// Expected bytes come from a separate model of the hash (FNV-1a 64 over the
// nine values as little-endian words, the name and a zero, folded to 32 bits).
TEST_P(Identity, HashOfFixedValues) {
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
                     {171, 183, 236}},
        // The same machine with code page 932: only the top bit of byte 2 changes.
        IdentityCase{values(4, 8664, 0x5E03, 1000000000, 1, 19045, 10, 0, 0xFFFFFFFF, "KORVANE-PC", 932),
                     {171, 183, 108}},
        // Bytes of a name outside ASCII, every word at its largest.
        IdentityCase{values(1, 586, 0x0F0A, 0xFFFFFFFF, 0xFFFFFFFF, 2600, 5, 1, 536346624, "\xe9t\xe9", 437),
                     {250, 44, 247}},
        // Every query failed: the empty input alone.
        IdentityCase{values(0, 0, 0, 0, 0, 0, 0, 0, 0, "", 437), {73, 194, 128}},
        // Two names whose characters once summed to one identity (05-50-86 on
        // one machine, FA-FA-86 with every query failed): now told apart.
        IdentityCase{values(0, 0, 0, 0, 0, 0, 0, 0, 0, "laptop", 437), {81, 122, 150}},
        IdentityCase{values(0, 0, 0, 0, 0, 0, 0, 0, 0, "bobbox", 437), {223, 91, 153}}));

// Machines that differ in one value only, as the machines of a room or a
// rack do, each get an identity of their own.
TEST(Identity, MachinesDifferingInOneValueDoNotShareAnIdentity) {
    std::set<std::array<uint8_t, 3>> seen;
    int made = 0;
    for (int i = 0; i < 300; i++) {
        std::string name = "host-" + std::to_string(i);
        std::array<uint8_t, 3> id;
        envIdFromValues(values(4, 8664, 0x5E03, 1000000000, 1, 19045, 10, 0, 0xFFFFFFFF, name.c_str(), 437),
                        id.data());
        seen.insert(id);
        made++;
    }
    EXPECT_EQ((int)seen.size(), made);
    // Same name, memory one byte apart.
    uint8_t a[3], b[3];
    envIdFromValues(values(2, 8664, 1, 2, 0, 3, 6, 1, 4096, "laptop", 437), a);
    envIdFromValues(values(2, 8664, 1, 2, 0, 3, 6, 1, 4097, "laptop", 437), b);
    EXPECT_NE(memcmp(a, b, 3), 0);
}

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
