/*
 * Checks how block files are loaded, what geometry and vertices come out of them, and how their
 * checksums are formed. Tests that need a level build boxes with boxBlock, load them through a
 * file or directly, and then read the globals the loader fills, such as blockCount and
 * slotFaceCount. Each load is expected to replace what the one before left. Box corners are in
 * file units, ten to a world unit, while the point tests use world units.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level_files.h"
#include "world/block_geometry.h"
#include "world/collision.h"

namespace {

class BlockFileTest : public TempDirTest {};

struct CountCase {
    const char* what;
    int records;
    int storedCount;
    int extraBytes;  // a partial record after the whole ones
    int expected;
};

TEST_F(BlockFileTest, CountIsClampedToTableAndToWholeRecords) {
    const CountCase cases[] = {
        {"200 stored, 200 present", 200, 200, 0, 160},
        {"count above the records present", 3, 7, 0, 3},
        {"a partial record is dropped", 2, 3, 200, 2},
        {"negative count", 4, -5, 0, 0},
        {"exact", 5, 5, 0, 5},
    };
    for (const CountCase& c : cases) {
        std::vector<Block> list;
        for (int i = 0; i < c.records; i++) list.push_back(boxBlock(i * 30.f, 0, 0, i * 30.f + 10, 10, 10));
        // The count in the file is separate from the records written, so the two can disagree; the
        // extra bytes then stand for a record cut short.
        std::vector<uint8_t> bytes = blockFile(list, c.storedCount);
        bytes.resize(bytes.size() + c.extraBytes, 0x41);
        write("temp.bd1", bytes);
        ASSERT_TRUE(loadBlockFile(dir.c_str(), "temp.bd1")) << c.what;
        EXPECT_EQ(blockCount, c.expected) << c.what;
        int faces = 0;
        // boxBlock gives all six faces texture 0, so each kept block adds six: 160 blocks make
        // 960.
        for (int k = 0; k < textureSlotCount; k++) faces += slotFaceCount[k];
        EXPECT_EQ(faces, c.expected * 6) << c.what;
    }
}

TEST_F(BlockFileTest, FilesShorterThanTheHeaderLoadNothing) {
    // Ten names of 31 bytes make 310, so the last two sizes hold the whole name table and still
    // give no blocks. The load itself returns true.
    for (size_t size : {0u, 5u, 310u, 311u}) {
        std::vector<uint8_t> bytes = blockFile({boxBlock(0, 0, 0, 10, 10, 10)}, -1, {"wall.bmp"});
        bytes.resize(size);
        write("temp.bd1", bytes);
        ASSERT_TRUE(loadBlockFile(dir.c_str(), "temp.bd1"));
        EXPECT_EQ(blockCount, 0) << size;
        EXPECT_FALSE(pointInBlocks(0.5f, 0.5f, 0.5f)) << size;
    }
}

TEST_F(BlockFileTest, TextureNameWithoutTerminatorIsCutAt30) {
    std::vector<uint8_t> bytes = blockFile({boxBlock(0, 0, 0, 10, 10, 10)}, -1, {"", "short.bmp"});
    memset(&bytes[0], 'a', textureNameSize);  // slot 0 fills all 31 bytes
    write("temp.bd1", bytes);
    ASSERT_TRUE(loadBlockFile(dir.c_str(), "temp.bd1"));
    // The last of the 31 bytes becomes the terminator, and the name in the next slot is untouched.
    EXPECT_EQ(strlen(levelTextureNames[0]), 30u);
    EXPECT_STREQ(levelTextureNames[1], "short.bmp");
}

// True does not promise a triangle with area: three equal points, or sides of 0, 3 and 3, have no
// single longest side and pass.
TEST(ProperTriangle, CollinearAndDegenerateCases) {
    struct Case {
        Vec3 a, b, c;
        bool proper;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},        // collinear
        {{0, 0, 0}, {2, 0, 0}, {1, 0.00001f, 0}, false},  // within 0.0001 of collinear
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, true},          // no strictly longest side
        {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}, true},          // two equal longest sides
    };
    for (const Case& c : cases) EXPECT_EQ(isProperTriangle(c.a, c.b, c.c), c.proper);
}

TEST_F(BlockFileTest, CollinearCornersTakeTheNormalFromTheOtherTriangle) {
    Block b = boxBlock(0, 0, 0, 10, 10, 10);
    // Face 0 is corners 0,1,2,3: put corner 2 on the line from 1 to 3, so
    // that t3, t2, t1 are collinear and only t2, t1, t0 span the face.
    b.cornerX[2] = 5;
    // In x and z, corner 1 is (10, 0) and corner 3 is (0, 10), so (5, 5) is their midpoint.
    b.cornerZ[2] = 5;
    loadBlocks({b});
    Vec3 n = faceNormal(0);
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 1, 1e-6);
    EXPECT_NEAR(n.z, 0, 1e-6);
}

TEST_F(BlockFileTest, BoxNormalsPointOutwardAndCentresLieOnTheirPlanes) {
    loadBlocks({boxBlock(-10, 0, 20, 30, 50, 60)});
    const Vec3 expected[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int f = 0; f < 6; f++) {
        Vec3 n = faceNormal(f);
        EXPECT_NEAR(n.x, expected[f].x, 1e-6) << f;
        EXPECT_NEAR(n.y, expected[f].y, 1e-6) << f;
        EXPECT_NEAR(n.z, expected[f].z, 1e-6) << f;
        const Plane& p = facePlanes[f];
        Vec3 c = faceCentres[f];
        EXPECT_NEAR(p.a * c.x + p.b * c.y + p.c * c.z + p.d, 0, 1e-5) << f;
    }
    // The top at y = 50 and the +x side at x = 30 in file units become 5 and 3.
    EXPECT_NEAR(faceCentres[0].y, 5.0f, 1e-6);  // world units
    EXPECT_NEAR(faceCentres[3].x, 3.0f, 1e-6);
    EXPECT_EQ(faceNormal(6).x, 0.0f);  // past the loaded level
    EXPECT_EQ(faceNormal(-1).y, 0.0f);
}

TEST_F(BlockFileTest, SingleSlotLevelMakesOneArrayOfSixVerticesPerFace) {
    Block a = boxBlock(0, 0, 0, 10, 10, 10, 3);
    Block b = boxBlock(20, 0, 0, 30, 10, 10, 3);
    b.faceTexture[4] = 10;  // outside 0..9: not drawn, still solid
    b.faceTexture[5] = -1;
    loadBlocks({a, b});
    // Twelve faces less the two with textures outside the range leave ten, all in slot 3.
    for (int k = 0; k < textureSlotCount; k++) EXPECT_EQ(slotFaceCount[k], k == 3 ? 10 : 0) << k;
    EXPECT_EQ(slotFirstVertex[3], 0);
    // Face 0 of block 0: triangles (t3, t2, t1) and (t3, t1, t0); coordinate j
    // belongs to corner t(3 - j).
    const LevelVertex* v = slotVertices(3);
    const int corners[6] = {3, 2, 1, 3, 1, 0};
    for (int i = 0; i < 6; i++) {
        int c = corners[i];
        EXPECT_EQ(v[i].x, a.cornerX[c]) << i;
        EXPECT_EQ(v[i].y, a.cornerY[c]) << i;
        EXPECT_EQ(v[i].z, a.cornerZ[c]) << i;
        // Texture coordinates run against the corners: corner 3 takes u 0 and corner 0 takes u 3.
        EXPECT_EQ(v[i].u, a.u[3 - c]) << i;
        EXPECT_EQ(v[i].v, a.v[3 - c]) << i;
        EXPECT_EQ(v[i].colour >> 24, 0xFFu);
    }
    // The undrawn faces of block 1 still stop a point.
    EXPECT_TRUE(pointInBlocks(2.5f, 0.5f, 0.5f));
}

TEST_F(BlockFileTest, ShadeRunsFrom129To255AndIsGrey) {
    loadBlocks({boxBlock(0, 0, 0, 10, 10, 10, 0)});
    const LevelVertex* v = slotVertices(0);
    for (int f = 0; f < 6; f++) {
        uint32_t s = v[f * 6].colour & 0xFF;
        EXPECT_GE(s, 129u);
        EXPECT_LE(s, 255u);
        EXPECT_EQ((v[f * 6].colour >> 8) & 0xFF, s);
        EXPECT_EQ((v[f * 6].colour >> 16) & 0xFF, s);
    }
    // The light comes from above: the top is brighter than the bottom.
    EXPECT_GT(v[0].colour & 0xFF, v[6].colour & 0xFF);
}

TEST_F(BlockFileTest, ChecksumExamples) {
    // Bytes at even offsets are added and those at odd offsets subtracted, in 16 bits: 1 - 2 + 3 =
    // 2, and 0 - 1 wraps to 0xFFFF.
    EXPECT_EQ(fileChecksum(write("three", {1, 2, 3}).c_str()), 2);
    EXPECT_EQ(fileChecksum(write("empty", {}).c_str()), 0);
    EXPECT_EQ(fileChecksum((dir + "missing").c_str()), 0);
    EXPECT_EQ(fileChecksum(write("wrap", {0, 1}).c_str()), 0xFFFF);
    const uint8_t bytes[] = {10, 3, 7, 1};
    // Chunked sums keep the parity of the absolute offset.
    EXPECT_EQ((uint16_t)(bytesChecksum(bytes, 1) + bytesChecksum(bytes + 1, 3, 1)), bytesChecksum(bytes, 4));
}

TEST_F(BlockFileTest, BlockChecksumAddsThreeBytesPerNamedTexture) {
    write("wall.bmp", {5, 0, 9, 0, 0, 0, 4});  // first 5, middle (offset 3) 0, last 4
    write("floor.bmp", {200});                  // one byte counts three times
    std::vector<uint8_t> file = blockFile({boxBlock(0, 0, 0, 10, 10, 10)}, -1,
                                          {"wall.bmp", "", "wall.bmp", "floor.bmp", "gone.bmp"});
    write("temp.bd1", file);
    ASSERT_TRUE(loadBlockFile(dir.c_str(), "temp.bd1"));
    // wall.bmp gives 5 + 0 + 4 = 9 and counts once per slot naming it; floor.bmp gives 3 * 200 =
    // 600. The empty name and the missing file add nothing.
    uint16_t expected = (uint16_t)(bytesChecksum(file.data(), file.size()) + 9 + 9 + 600);
    EXPECT_EQ(blockChecksum, expected);
}

TEST_F(BlockFileTest, MissingFileEndsTheProgramAndEmptiesTheLevel) {
    // A solid level is loaded first, so that the failed load can be seen to empty it.
    loadBlocks({boxBlock(0, 0, 0, 10, 10, 10)});
    ASSERT_TRUE(pointInBlocks(0.5f, 0.5f, 0.5f));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadBlockFile(dir.c_str(), "absent.bd1"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("block data open failed"), std::string::npos) << err;
    EXPECT_EQ(running, 0);
    EXPECT_EQ(blockCount, 0);
    EXPECT_FALSE(pointInBlocks(0.5f, 0.5f, 0.5f));
}

TEST_F(BlockFileTest, CorruptFloatsLoadWithoutTrouble) {
    Block b = boxBlock(0, 0, 0, 10, 10, 10);
    b.cornerX[3] = NAN;
    b.cornerY[5] = INFINITY;
    b.faceTexture[0] = 0x7FFFFFFF;
    // The second box is intact and shows that the damaged one does not spoil its neighbour.
    loadBlocks({b, boxBlock(20, 0, 0, 30, 10, 10)});
    EXPECT_EQ(blockCount, 2);
    EXPECT_TRUE(pointInBlocks(2.5f, 0.5f, 0.5f));
    EXPECT_FALSE(pointInBlocks(0.5f, 0.5f, 0.5f));  // its faces have no usable normal
}

}  // namespace
