// The generated data tree: every file the game's tables name exists and
// parses by its format, and every built-in mission is playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mapc/map_files.h"

// Ends in a slash, so the names in the tables below can be appended as they stand.
static const std::string dataDir = std::string(KORVANE_RUN_DIR) + "/data/";

// A file that cannot be opened and an empty file both give an empty vector. Callers therefore
// check the size before they index into the bytes.
static std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}
// Puts the value together byte by byte, so neither alignment nor the host's byte order matters.
// There is no bounds check: at + 3 must lie inside b. The casts keep a high top byte from being
// shifted into the sign bit of an int.
static uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The result is unsigned; callers that need a signed field, such as a sample or the block count,
// cast it to int16_t.
static uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// v & (v - 1) clears the lowest set bit, so nothing remains for 64, while 96 leaves 64. Zero has
// no set bit and is excluded first.
static bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// ---- textures -----------------------------------------------------------

static const char* const textureFiles[] = {
    "scope.dds", "model/weapon/psg1.bmp", "smoke.dds", "mflash.dds", "blood.dds", "yakkyou.dds",
    "model/weapon/mp5.bmp", "model/weapon/glock18.bmp", "model/bullet.bmp", "model/weapon/m92f.bmp",
    "char.dds", "title.dds", "model/weapon/grenade.bmp", "model/weapon/ak47.bmp", "model/weapon/mp5sd.bmp",
    "model/weapon/p90.bmp", "model/weapon/m249.bmp", "model/weapon/m4.bmp", "model/weapon/ump.bmp",
    "model/weapon/mac10.bmp", "article/can.bmp", "model/weapon/case.bmp", "model/weapon/cg.bmp",
    "article/pc.bmp", "article/isu.bmp", "model/weapon/glock17.bmp", "article/dan.bmp", "model/weapon/de.bmp",
    "model/weapon/aug.bmp", "article/pc_sw.bmp", "article/pc_d.bmp", "model/weapon/m1.bmp",
    "model/weapon/famas.bmp", "model/weapon/mk23.bmp", "article/cone.bmp",
    "model/soldier_black.bmp", "model/soldier_green.bmp", "model/soldier_white.bmp", "model/hage.bmp",
    "model/soldier_violet.bmp", "model/soldier_blue.bmp", "model/robot.bmp", "model/gs.bmp", "model/soldier0.bmp",
    "model/police.bmp", "model/riiman.bmp", "model/syatu.bmp", "model/islam.bmp", "model/woman.bmp",
    "model/civ1.bmp", "model/civ2.bmp", "model/civ3.bmp", "model/soldier1.bmp", "model/soldier2.bmp",
    "model/zombie1.bmp", "model/zombie2.bmp", "model/zombie3.bmp", "model/zombie4.bmp", "model/riiman_g.bmp",
    "model/riiman_k.bmp", "model/islam2.bmp", "model/riiman_b.bmp", "model/syatu2.bmp", "model/soldier3.bmp",
    "model/vorno.bmp", "sky/sky1.bmp", "sky/sky2.bmp", "sky/sky3.bmp", "sky/sky4.bmp", "sky/sky5.bmp"};

// Pixel (x, y) is at y * width + x, with alpha in the top byte, whichever of the two formats the
// file had.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;  // top row first
};

// Only the two variants the generator writes: 24-bit bottom-up BMP and
// uncompressed 32-bit A8R8G8B8 DDS.
static bool readPicture(const std::string& path, Picture& p, std::string& why) {
    std::vector<uint8_t> b = readBytes(path);
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the header fields read
    // below are present.
    if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M') {
        p.width = le32(b, 18);
        p.height = le32(b, 22);
        // The three fields are the info header's size, the bits per pixel and the compression,
        // where 0 means none. The comma in the return stores the reason and still yields false.
        if (le32(b, 14) != 40 || le16(b, 28) != 24 || le32(b, 30) != 0) return why = "not a plain 24-bit BMP", false;
        // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and occupy 16.
        size_t row = (p.width * 3 + 3) & ~3u;
        if (b.size() < le32(b, 10) + row * p.height) return why = "BMP pixels cut short", false;
        for (uint32_t y = 0; y < p.height; y++)
            for (uint32_t x = 0; x < p.width; x++) {
                // The file stores the bottom row first, so with a height of 4 the output row 0
                // comes from stored row 3. Within a pixel the bytes are blue, green, red, and the
                // missing alpha is filled in as opaque.
                size_t at = le32(b, 10) + (p.height - 1 - y) * row + x * 3;
                p.argb.push_back(0xFF000000u | b[at + 2] << 16 | b[at + 1] << 8 | b[at]);
            }
        return true;
    }
    if (b.size() >= 128 && memcmp(b.data(), "DDS ", 4) == 0) {
        // DDS stores the height before the width, the reverse of BMP. Offsets here count the four
        // magic bytes in front of the header.
        p.height = le32(b, 12);
        p.width = le32(b, 16);
        // Compares the header size, the bits per pixel and the masks of red and alpha.
        if (le32(b, 4) != 124 || le32(b, 88) != 32 || le32(b, 92) != 0x00FF0000u || le32(b, 104) != 0xFF000000u)
            return why = "not an A8R8G8B8 DDS", false;
        // The size must match exactly, so a file with further mipmap levels behind the main
        // picture is refused as well as a short one.
        if (b.size() != 128 + size_t(p.width) * p.height * 4) return why = "DDS size does not match", false;
        for (size_t i = 0; i < size_t(p.width) * p.height; i++) p.argb.push_back(le32(b, 128 + i * 4));
        return true;
    }
    return why = "neither BMP nor DDS", false;
}

TEST(DataTree, everyTextureParsesWithPowerOfTwoSidesAndVariedPixels) {
    for (const char* file : textureFiles) {
        Picture p;
        std::string why;
        // An assertion rather than an expectation, because the code below reads p.argb[0], which
        // exists only after a successful read.
        ASSERT_TRUE(readPicture(dataDir + file, p, why)) << file << ": " << why;
        EXPECT_TRUE(powerOfTwo(p.width) && powerOfTwo(p.height)) << file << " " << p.width << "x" << p.height;
        // Counts pixels that differ from the first one. More than a twentieth must: a 64x64
        // picture has 4096 pixels, 4096 / 20 is 204, so at least 205 are needed.
        size_t differing = 0;
        for (uint32_t c : p.argb) differing += c != p.argb[0];
        EXPECT_GT(differing, p.argb.size() / 20) << file << " is nearly one flat colour";
    }
}

TEST(DataTree, glyphAtlasHoldsGlyphsFramePiecesAndIcons) {
    Picture p;
    std::string why;
    ASSERT_TRUE(readPicture(dataDir + "char.dds", p, why)) << why;
    // The lambdas below use a fixed row length of 512, so both sides must be confirmed before any
    // pixel is looked up.
    ASSERT_EQ(p.width, 512u);
    ASSERT_EQ(p.height, 512u);
    // Counts the pixels of one cell whose alpha is above 128. The atlas has 16 cells of 32x32
    // pixels in a row, indexed by character code: 'A' is 65, so row 4, column 1, starting at pixel
    // (32, 128).
    auto inkOf = [&](int cell) {
        int ink = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) ink += (p.argb[((cell / 16) * 32 + y) * 512 + (cell % 16) * 32 + x] >> 24) > 128;
        return ink;
    };
    EXPECT_EQ(inkOf(' '), 0);
    EXPECT_EQ(inkOf(0), 0);
    for (int c = '!'; c <= '~'; c++) EXPECT_GT(inkOf(c), 4) << "glyph " << char(c);
    // Rules out an atlas that repeats one placeholder shape, which would pass the ink check above.
    EXPECT_NE(inkOf('O'), inkOf('I'));
    const int pieces[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xC0, 0xC2, 0xC3, 0xC4, 0xC5,
                          0xC6, 0xC7, 0xC8, 0xC9, 0xD0, 0xD1, 0xD2, 0xBA, 0xBB, 0xBD, 0xBE};
    for (int c : pieces) EXPECT_GT(inkOf(c), 20) << std::hex << c;
    // Frame edges join: the top line of B4 continues straight into B5's.
    auto alphaAt = [&](int cell, int x, int y) { return p.argb[((cell / 16) * 32 + y) * 512 + (cell % 16) * 32 + x] >> 24; };
    EXPECT_EQ(alphaAt(0xB4, 31, 3), alphaAt(0xB5, 0, 3));
    // Equality alone would also hold for two transparent edges, so the shared pixel must be nearly
    // opaque too.
    EXPECT_GT(alphaAt(0xB4, 31, 3), 200u);
}

// ---- models -------------------------------------------------------------

struct XMesh {
    // -1 means not read yet, so a mesh that failed early cannot pass for an empty one;
    // materialBlocks starts at 0 because it is counted up. Positions hold three floats for a
    // vertex, corners three vertex indices for a face.
    int vertices = -1, faces = -1, uvs = -1, materials = -1, materialFaces = -1, materialBlocks = 0;
    std::vector<float> positions;
    std::vector<int> corners;
};

// Reads the numbers of the text .x layout the generator writes, checking
// every count and index on the way.
static bool readXMesh(const std::string& path, XMesh& m, std::string& why) {
    std::vector<uint8_t> raw = readBytes(path);
    std::string text(raw.begin(), raw.end());
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    if (text.rfind("xof 0303txt 0032", 0) != 0) return why = "no text .x header", false;
    // The trailing space matters: without it the search could also stop at MeshTextureCoords or
    // MeshMaterialList.
    size_t mesh = text.find("Mesh ");
    size_t uvAt = text.find("MeshTextureCoords"), matAt = text.find("MeshMaterialList");
    if (mesh == std::string::npos || uvAt == std::string::npos || matAt == std::string::npos)
        return why = "missing Mesh, MeshTextureCoords or MeshMaterialList", false;
    // Collects the numbers between the first brace after from and the offset to. Where strtod
    // finds no number it leaves next at p, and the loop steps over one character; that is how
    // separators and braces are passed. Since names are skipped in the same way, the exact counts
    // below rely on no stray digits in the range.
    auto numbers = [&](size_t from, size_t to) {
        std::vector<double> out;
        const char* p = text.c_str() + text.find('{', from) + 1;
        const char* end = text.c_str() + to;
        while (p < end) {
            char* next;
            double v = strtod(p, &next);
            if (next == p) p++;
            else out.push_back(v), p = next;
        }
        return out;
    };
    // Holds the vertex count, three coordinates for each vertex, the face count and four numbers
    // for each face. A box with 8 vertices and 12 triangles gives 1 + 24 + 1 + 48 = 74.
    std::vector<double> core = numbers(mesh, uvAt);
    if (core.empty()) return why = "empty mesh", false;
    m.vertices = int(core[0]);
    // Must come before the face count is read, since that count sits right behind the last
    // coordinate.
    if (int(core.size()) < 2 + m.vertices * 3) return why = "vertices cut short", false;
    for (int i = 0; i < m.vertices * 3; i++) m.positions.push_back(float(core[1 + i]));
    m.faces = int(core[1 + m.vertices * 3]);
    if (int(core.size()) != 2 + m.vertices * 3 + m.faces * 4) return why = "face list has the wrong length", false;
    for (int f = 0; f < m.faces; f++) {
        // A face begins with its number of corners, followed by the indices.
        if (core[2 + m.vertices * 3 + f * 4] != 3) return why = "a face is not a triangle", false;
        for (int k = 1; k <= 3; k++) {
            int c = int(core[2 + m.vertices * 3 + f * 4 + k]);
            if (c < 0 || c >= m.vertices) return why = "a face index is out of range", false;
            m.corners.push_back(c);
        }
    }
    std::vector<double> uv = numbers(uvAt, matAt);
    m.uvs = uv.empty() ? -1 : int(uv[0]);
    // Texture coordinates belong to vertices, not to face corners: one pair for each vertex, after
    // the leading count.
    if (m.uvs != m.vertices || int(uv.size()) != 1 + 2 * m.uvs) return why = "texture coordinates do not match", false;
    size_t firstMaterial = text.find("Material {", matAt);
    // The list holds the number of materials, the number of faces and then one material index for
    // each face.
    std::vector<double> mat = numbers(matAt, firstMaterial);
    if (mat.size() < 2) return why = "material list cut short", false;
    m.materials = int(mat[0]);
    m.materialFaces = int(mat[1]);
    if (m.materialFaces != m.faces || int(mat.size()) != 2 + m.faces) return why = "material indices do not match", false;
    for (size_t i = 2; i < mat.size(); i++)
        if (mat[i] < 0 || mat[i] >= m.materials) return why = "material index out of range", false;
    // Searching from at + 1 leaves the block just counted behind. The total must equal the number
    // the list announced.
    for (size_t at = firstMaterial; at != std::string::npos; at = text.find("Material {", at + 1)) m.materialBlocks++;
    if (m.materialBlocks != m.materials) return why = "material count does not match", false;
    return true;
}

static const char* const modelFiles[] = {
    "model/up0.x", "model/leg.x", "model/run01.x", "model/run02.x", "model/run03.x", "model/run04.x",
    "model/run05.x", "model/run06.x", "model/arm01.x", "model/arm02.x", "model/weapon/psg1.x",
    "model/weapon/mp5.x", "model/bullet.x", "model/weapon/m92f.x", "model/weapon/mac10.x", "model/weapon/p90.x",
    "model/weapon/glock18.x", "model/walk01.x", "model/walk02.x", "model/walk03.x", "model/walk04.x",
    "model/weapon/de.x", "model/weapon/aug.x", "model/weapon/grenade.x", "model/weapon/ak47.x",
    "model/weapon/mp5sd.x", "sky/sky.x", "model/arm00.x", "model/weapon/m249.x", "model/weapon/m4.x",
    "model/weapon/ump.x", "model/up1.x", "model/weapon/case.x", "model/up2.x", "model/weapon/cg.x", "model/up3.x",
    "model/up4.x", "article/can.x", "model/up5.x", "article/pc.x", "article/pc2.x", "article/pc3.x",
    "article/pc_w.x", "article/pc2_w.x", "article/pc3_w.x", "article/isu.x", "article/dan.x",
    "model/weapon/m1.x", "model/weapon/famas.x", "model/weapon/mk23.x", "model/weapon/mk23sd.x", "article/cone.x"};

TEST(DataTree, everyModelParsesWithConsistentCountsAndIndices) {
    for (const char* file : modelFiles) {
        XMesh m;
        std::string why;
        EXPECT_TRUE(readXMesh(dataDir + file, m, why)) << file << ": " << why;
        // Twelve is the number of triangles in a closed box, the simplest solid accepted.
        // Expectations let the loop go on, so one run reports all broken models.
        EXPECT_GE(m.faces, 12) << file;
    }
}

TEST(DataTree, legPosesShareOneVertexOrderSoInBetweenFramesAverage) {
    const char* poses[] = {"model/leg.x", "model/run01.x", "model/run02.x", "model/run03.x", "model/run04.x",
                           "model/run05.x", "model/run06.x", "model/walk01.x", "model/walk02.x",
                           "model/walk03.x", "model/walk04.x"};
    XMesh first;
    std::string why;
    ASSERT_TRUE(readXMesh(dataDir + poses[0], first, why)) << why;
    for (const char* file : poses) {
        XMesh m;
        ASSERT_TRUE(readXMesh(dataDir + file, m, why)) << file << ": " << why;
        EXPECT_EQ(m.vertices, first.vertices) << file;
        // Averaging two poses vertex by vertex makes sense only when an index means the same body
        // point in both. Equal corner lists show that the faces join the same indices in the same
        // order.
        EXPECT_EQ(m.corners, first.corners) << file;
    }
    XMesh a, b;
    ASSERT_TRUE(readXMesh(dataDir + "model/run01.x", a, why));
    ASSERT_TRUE(readXMesh(dataDir + "model/run04.x", b, why));
    EXPECT_NE(a.positions, b.positions) << "the run cycle must move the legs";
}

TEST(DataTree, modelsAreSizedForTheGame) {
    // Drawn at 0.9 scale, a character's head reaches about 2 world units; the
    // sky, drawn at 20x, stays inside the far plane at 80.
    auto extent = [](const XMesh& m, int axis) {
        // The largest distance from the origin along one axis, not the full width. Coordinates lie
        // as x, y, z triples, so starting at the axis and stepping by 3 stays on it.
        float e = 0;
        for (size_t i = axis; i < m.positions.size(); i += 3) e = std::max(e, std::abs(m.positions[i]));
        return e;
    };
    XMesh up, sky;
    std::string why;
    ASSERT_TRUE(readXMesh(dataDir + "model/up0.x", up, why)) << why;
    ASSERT_TRUE(readXMesh(dataDir + "sky/sky.x", sky, why)) << why;
    // In the model's own units the height must lie between about 2.11 and 2.56, and the sky's
    // reach below between 2.5 and 4.
    EXPECT_GT(extent(up, 1) * 0.9f, 1.9f);
    EXPECT_LT(extent(up, 1) * 0.9f, 2.3f);
    EXPECT_LT(extent(sky, 0) * 20.0f, 80.0f);
    EXPECT_GT(extent(sky, 0) * 20.0f, 50.0f);
}

// ---- sounds -------------------------------------------------------------

TEST(DataTree, everySoundIsAudiblePcmWave) {
    const char* sounds[] = {"bang1", "bang2", "bang3", "bang4", "hit1", "hit2", "hit3",
                            "bang", "hyu", "ka", "can", "cco", "dan", "bang5"};
    std::vector<std::vector<uint8_t>> seen;
    for (const char* name : sounds) {
        std::vector<uint8_t> b = readBytes(dataDir + "sound/" + name + ".wav");
        // 44 bytes are the header of a plain PCM wave. The fixed offsets below hold only when a
        // 16-byte format chunk is followed directly by the data chunk.
        ASSERT_GE(b.size(), 44u) << name;
        EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0) << name;
        EXPECT_EQ(memcmp(b.data() + 8, "WAVEfmt ", 8), 0) << name;
        EXPECT_EQ(le16(b, 20), 1) << name << " is not PCM";
        EXPECT_EQ(le16(b, 34), 16) << name;
        EXPECT_EQ(memcmp(b.data() + 36, "data", 4), 0) << name;
        // The data size leaves out the 44 header bytes, and the RIFF size leaves out the first 8.
        // With 1000 bytes of samples they read 1000 and 1036, and the file has 1044.
        EXPECT_EQ(le32(b, 40) + 44, b.size()) << name;
        EXPECT_EQ(le32(b, 4) + 8, b.size()) << name;
        int peak = 0;
        // The cast to int16_t restores the sign, and widening to int before abs lets -32768 become
        // 32768. A peak of 16000 is about half of full scale.
        for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(le16(b, i)))));
        EXPECT_GT(peak, 16000) << name << " is too quiet";
        // Compares the whole file with those already read, so a sound copied under a second name
        // is found.
        for (const auto& other : seen) EXPECT_NE(other, b) << name << " repeats another sound";
        seen.push_back(b);
    }
}

// ---- missions -----------------------------------------------------------

static const char* const missionDirs[13] = {"map1", "map3", "map5", "map9", "map2", "map14", "map10",
                                             "map15", "map12", "map13", "map7d", "map4d", "map16"};
// Reused by the passes of the mission loop. Both read functions and then prepareLevel must have
// run for a mission before its faces or points are queried.
static Level level;

TEST(DataTree, everyMissionLoadsAndItsSeatsStand) {
    for (const char* dir : missionDirs) {
        // Adds the mission's directory to any failure reported inside this pass.
        SCOPED_TRACE(dir);
        std::string base = dataDir + dir + "/";
        std::vector<uint8_t> bd1 = readBytes(base + "temp.bd1");
        // The block count fills the last two of these 312 bytes, so the size is checked before it
        // is read. Blocks of 316 bytes follow: 100 of them make a file of 31912 bytes.
        ASSERT_GE(bd1.size(), 312u);
        int blocks = int16_t(le16(bd1, 310));
        EXPECT_GT(blocks, 10);
        EXPECT_LE(blocks, 160);
        EXPECT_EQ(bd1.size(), 312u + size_t(blocks) * 316);
        ASSERT_TRUE(readBlockFile((base + "temp.bd1").c_str(), level));
        ASSERT_TRUE(readPointFile((base + "temp.pd1").c_str(), level));
        // A two-byte count comes before records of 20 bytes, so 50 points make 1002 bytes.
        EXPECT_EQ(readBytes(base + "temp.pd1").size(), 2u + size_t(level.pointCount) * 20);
        prepareLevel(level);
        // Texture names are relative to the mission's own directory, not to the shared data
        // directory. A slot with an empty name is unused and skipped.
        for (int t = 0; t < 10; t++)
            if (level.textureName[t][0]) {
                Picture p;
                std::string why;
                EXPECT_TRUE(readPicture(base + level.textureName[t], p, why)) << level.textureName[t] << ": " << why;
            }
        for (int i = 0; i < level.blockCount; i++) {
            Vec3 middle = {0, 0, 0};
            // A weight of one eighth for each corner gives their average, a point inside a convex
            // block.
            for (int c = 0; c < 8; c++) middle = add3(middle, scale3(level.block[i].corner[c], 0.125f));
            // Seen from a face's centre, the middle of the block must lie against the normal. For
            // the top of a unit cube the middle is 0.5 below, giving -0.5; an inward normal would
            // give +0.5 and fail.
            for (int f = 0; f < 6; f++)
                EXPECT_LT(dot3(blockFaceNormal(level.block[i], f), sub3(middle, blockFaceCentre(level.block[i], f))), 0)
                    << "block " << i << " face " << f;
        }
        int seats[2] = {0, 0}, humans = 0, weapons = 0, articles = 0;
        for (int i = 0; i < level.pointCount; i++) {
            const LevelPoint& p = level.point[i];
            if (p.kind == 2) {
                weapons++;
                EXPECT_TRUE(p.param1 > 0 && p.param1 < 23 && p.param1 != 15) << "weapon row " << int(p.param1);
            }
            if (p.kind == 5) {
                articles++;
                EXPECT_TRUE(p.param1 >= 0 && p.param1 < 12);
            }
            if (p.kind != 1) continue;
            humans++;
            // -1 means that no point has the label, -2 that the label was found on a point that is
            // not a team. Both keep the search going, so a later team point with the same label
            // can still settle it, and both fail the assertion if they remain.
            int team = -1;
            // The cast brings the parameter into the label's unsigned range, so a stored -56
            // matches label 200.
            for (int j = 0; j < level.pointCount && team < 0; j++)
                if (level.point[j].label == uint8_t(p.param1)) team = level.point[j].kind == 4 ? level.point[j].param2 : -2;
            ASSERT_TRUE(team == 0 || team == 1) << "human point " << i << " names no team";
            // Only humans with label 0 count as seats; the others count towards the total alone.
            // With 12 seats required and 13 humans allowed, a mission has room for one such extra.
            if (p.label == 0) seats[team]++;
            // The game's standing rule: four ground points 0.05 below the feet inside blocks.
            Vec3 feet = {p.x * 0.1f, p.y * 0.1f + 0.01f, p.z * 0.1f};
            // Probes in four directions, a quarter turn apart from the facing angle. A point at
            // height 0 has its feet at 0.01 and is probed at -0.04. All four probes must be inside
            // a block, so a seat partly over an edge fails.
            for (int k = 0; k < 4; k++) {
                float a = p.angle + 1.5707963f * k;
                EXPECT_TRUE(pointInLevel(level, {feet.x + 0.05f * sinf(a), feet.y - 0.05f, feet.z + 0.05f * cosf(a)}))
                    << "seat " << i << " has no floor";
            }
            // The space 1.0 above the feet has to be free, or the figure would start inside a
            // block.
            EXPECT_FALSE(pointInLevel(level, {feet.x, feet.y + 1.0f, feet.z})) << "seat " << i << " is in a wall";
        }
        EXPECT_EQ(seats[0], seats[1]);
        EXPECT_LE(humans, 13);
        // Together with the equal counts above, this means six seats on each side.
        EXPECT_EQ(seats[0] + seats[1], 12);
        EXPECT_GE(weapons, 6);
        EXPECT_GE(articles, 4);
        std::vector<uint8_t> txt = readBytes(base + "temp.txt");
        // Leaves at just behind the second line break, where the third line holds the sky number
        // as a single digit. The assertion below makes sure that there is a byte to read.
        size_t line = 0, at = 0;
        while (at < txt.size() && line < 2) line += txt[at++] == '\n';
        ASSERT_LT(at, txt.size());
        int sky = txt[at] - '0';
        EXPECT_TRUE(sky >= 0 && sky <= 5) << "sky " << sky;
        // Sky 0 needs no picture; 1 to 5 must have their file in the shared sky directory.
        if (sky > 0) { EXPECT_FALSE(readBytes(dataDir + "sky/sky" + std::to_string(sky) + ".bmp").empty()); }
    }
}
