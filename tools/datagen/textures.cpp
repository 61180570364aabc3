/*
 * Paints the game's texture images one after another into a single shared canvas and writes them
 * out as BMP or DDS files. The entry point walks the tables of level, skin and gun styles, then a
 * fixed list of articles, skies and sprites. For each one it calls a painter, which resizes and
 * clears the canvas before drawing, and then saves at once, because the next painter overwrites
 * the pixels. A running seed varies the noise from image to image. Failed saves are counted and do
 * not stop the run.
 */
#include "tools/datagen/textures.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "tools/datagen/image_files.h"
#include "tools/datagen/skin_layout.h"

// The canvas that the painters and save() share. It takes its size from the latest clearImage
// call, so the region helpers below give correct pixels only after that call.
static Image image;

// Writes the canvas as it stands. DDS is used for the six images with transparent or translucent
// pixels, BMP for the opaque ones. A failure is reported here, so the caller only has to count it.
static bool save(const char* dir, const char* file, bool dds) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", dir, file);
    bool ok = dds ? writeDds(path, image) : writeBmp(path, image);
    if (!ok) fprintf(stderr, "datagen: cannot write %s\n", path);
    return ok;
}

// Rounds to the nearest pixel instead of truncating, so 0.25 of 128 gives 32 even if the float
// lands just below. Regions that share a UV edge therefore share the pixel edge, with no gap or
// overlap.
static int px(float uv, int side) { return int(uv * side + 0.5f); }

static void fillRegion(UvRect r, uint32_t colour) {
    fillRect(image, px(r.u0, image.width), px(r.v0, image.height), px(r.u1, image.width), px(r.v1, image.height), colour);
}
static void noiseRegion(UvRect r, int amplitude, int cell, uint32_t seed) {
    addNoise(image, px(r.u0, image.width), px(r.v0, image.height), px(r.u1, image.width), px(r.v1, image.height),
             amplitude, cell, seed);
}
// Darkens the second and third cells of a three-tone rectangle: the lit cell
// stays as painted, the half-lit one takes 78 % and the shaded one 56 %.
static void shadeTones(UvRect r) {
    // Regions with another tone count pass through unchanged, so callers can hand over their
    // regions without checking them first.
    if (r.toneCount != 3) return;
    // Each cell edge is rounded from its own UV value, so neighbouring cells meet even when the
    // width does not divide by three. A region from 0 to 0.5 on 128 pixels gets edges 0, 21, 43
    // and 64.
    float w = (r.u1 - r.u0) / 3.0f;
    int y0 = px(r.v0, image.height), y1 = px(r.v1, image.height);
    shadeRect(image, px(r.u0 + w, image.width), y0, px(r.u0 + 2 * w, image.width), y1, 78);
    shadeRect(image, px(r.u0 + 2 * w, image.width), y0, px(r.u1, image.width), y1, 56);
}

// Alpha is kept. A negative amount lightens, which paintGun uses for its edges. Nothing is clamped
// here, so a channel that leaves 0 to 255 is left to argb.
static uint32_t darker(uint32_t c, int by) { return argb(channelA(c), channelR(c) - by, channelG(c) - by, channelB(c) - by); }

// ---- level textures -----------------------------------------------------

enum class Pattern { Plain, Bricks, Tiles, Planks, Plates, Crate, Stripes };

struct LevelTexture {
    const char* file;
    // base fills the whole image and joint draws the pattern's lines; Pattern::Plain does not use
    // joint.
    uint32_t base, joint;
    Pattern pattern;
    // Amplitude and cell size for the final addNoise pass.
    int noise, cell;
};

// The row's position decides its noise seed, so inserting or moving a row changes the grain of the
// textures after it. Append new rows with that in mind: the skins and guns take their seeds after
// these.
static const LevelTexture levelTextures[] = {
    {"concrete.bmp", 0xFF8A8A86, 0xFF6E6E6A, Pattern::Plates, 22, 8},
    {"brick.bmp", 0xFF9A4A36, 0xFFB8B0A0, Pattern::Bricks, 18, 4},
    {"metal.bmp", 0xFF6A7078, 0xFF3E4248, Pattern::Plates, 10, 16},
    {"sand.bmp", 0xFFC8AC78, 0xFFB09460, Pattern::Plain, 26, 6},
    {"snow.bmp", 0xFFE8EEF4, 0xFFC8D4E0, Pattern::Plain, 12, 10},
    {"wood.bmp", 0xFF8C6238, 0xFF5A3C20, Pattern::Planks, 16, 4},
    {"tiles.bmp", 0xFFD8D8D0, 0xFF80807C, Pattern::Tiles, 8, 16},
    {"grass.bmp", 0xFF4E7A34, 0xFF3A5E26, Pattern::Plain, 30, 4},
    {"asphalt.bmp", 0xFF4A4A4E, 0xFF3A3A3E, Pattern::Plain, 18, 3},
    {"plaster.bmp", 0xFFD8CCB0, 0xFFB8AC90, Pattern::Plain, 10, 12},
    {"crate.bmp", 0xFFA07840, 0xFF604420, Pattern::Crate, 14, 6},
    {"stone.bmp", 0xFF9C9484, 0xFF6A6458, Pattern::Bricks, 26, 6},
    {"rock.bmp", 0xFF7A7066, 0xFF5A5046, Pattern::Plain, 40, 10},
    {"carpet.bmp", 0xFF46506E, 0xFF363E58, Pattern::Plain, 14, 2},
    {"hazard.bmp", 0xFFD8B020, 0xFF202020, Pattern::Stripes, 8, 8},
    {"ice.bmp", 0xFFB8D4E8, 0xFF98B8D0, Pattern::Plates, 10, 16},
};

static void paintLevelTexture(const LevelTexture& t, uint32_t seed) {
    // The brick, tile, plank and stripe patterns repeat every 16 or 32 pixels, which divides 128,
    // so their lines continue across the edge when the texture is tiled. Another size has to keep
    // that property.
    const int n = 128;
    clearImage(image, n, n, t.base);
    switch (t.pattern) {
    case Pattern::Plain:
        break;
    case Pattern::Bricks:
        for (int row = 0; row < 8; row++) {
            fillRect(image, 0, row * 16, n, row * 16 + 2, t.joint);
            for (int b = 0; b < 5; b++) {
                // Odd rows shift by half a brick: even rows start at -16, 16, 48, 80 and 112, odd
                // rows at 0, 32, 64, 96 and 128. Five bricks are needed to reach the right edge in
                // even rows, and the drawing calls must clip what falls outside.
                int x = b * 32 + (row & 1) * 16 - 16;
                fillRect(image, x, row * 16, x + 2, row * 16 + 16, t.joint);
                // Gives each brick its own brightness from 88 to 111 percent. The rectangle starts
                // two pixels in, so the joints keep their colour.
                shadeRect(image, x + 2, row * 16 + 2, x + 32, row * 16 + 16, 88 + int(hashBits(row, b, seed) % 24));
            }
        }
        break;
    case Pattern::Tiles:
        for (int i = 0; i < n; i += 32) {
            fillRect(image, 0, i, n, i + 2, t.joint);
            fillRect(image, i, 0, i + 2, n, t.joint);
        }
        break;
    case Pattern::Planks:
        for (int i = 0; i < n; i += 16) {
            fillRect(image, 0, i, n, i + 1, t.joint);
            // Brightness runs from 85 to 114 percent per plank. The second hash argument, 1 here
            // and 2 for the cut, keeps the plank's shade and the place of its end joint
            // independent.
            shadeRect(image, 0, i + 1, n, i + 16, 85 + int(hashBits(i, 1, seed) % 30));
            int cut = int(hashBits(i, 2, seed) % n);
            fillRect(image, cut, i, cut + 1, i + 16, t.joint);
        }
        // Dividing x by 6 gives six neighbouring pixels the same hash, so the grain comes out as
        // short horizontal streaks along the planks. About one run in sixteen is darkened.
        for (int y = 0; y < n; y++)  // grain
            for (int x = 0; x < n; x++)
                if ((hashBits(x / 6, y, seed) & 15) == 0) pixelAt(image, x, y) = darker(pixelAt(image, x, y), 25);
        break;
    case Pattern::Plates:
        frameRect(image, 0, 0, n, n, t.joint);
        // Only two diagonally opposite quarters get a frame of their own; the outer frame closes
        // the other two.
        frameRect(image, 1, 1, n / 2, n / 2, t.joint);
        frameRect(image, n / 2, n / 2, n - 1, n - 1, t.joint);
        // The two tests on i pick the corners in the order (6,122), (6,6), (122,122), (122,6).
        for (int i = 0; i < 4; i++)  // rivets
            fillCircle(image, i < 2 ? 6.0f : n - 6.0f, (i & 1) ? 6.0f : n - 6.0f, 2.0f, t.joint);
        break;
    case Pattern::Crate:
        fillRect(image, 0, 0, n, 10, t.joint);
        fillRect(image, 0, n - 10, n, n, t.joint);
        fillRect(image, 0, 0, 10, n, t.joint);
        fillRect(image, n - 10, 0, n, n, t.joint);
        // A diagonal brace, eleven pixels high in each column. The bounds test is needed at the
        // ends, where column 0 would otherwise reach row -5.
        for (int i = 0; i < n; i++)
            for (int w = -5; w <= 5; w++)
                if (i + w >= 0 && i + w < n) pixelAt(image, i, i + w) = t.joint;
        break;
    case Pattern::Stripes:
        // x + y is constant along a diagonal, so this gives slanted bands 16 pixels wide along a
        // row. At (10,10) the sum 20 falls in band 1, which takes the joint colour.
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                if (((x + y) / 16) & 1) pixelAt(image, x, y) = t.joint;
        break;
    }
    // Comes last so that the joints get the same grain as the faces.
    addNoise(image, 0, 0, n, n, t.noise, t.cell, seed);
}

// ---- character skins ----------------------------------------------------

struct SkinStyle {
    const char* file;
    // cloth covers the whole sheet first. clothDark serves for the camouflage patches, the chest
    // strip and the helmet of styles without camouflage; band is the accent colour.
    uint32_t cloth, clothDark, trousers, boots, skin, hair, band;
    bool camouflage;
};

// The team characters wear their team's colour on chest, back, arms and shoulders.
constexpr uint32_t teamRed = 0xFFD42828, teamBlue = 0xFF2850E0;

// The size is fixed, so a 31st row does not compile, while a missing row would leave a zeroed
// entry with a null file name.
static const SkinStyle skins[30] = {
    {"soldier_black.bmp", 0xFF24283A, 0xFF161824, 0xFF202430, 0xFF101010, 0xFFD8A880, 0xFF202020, teamBlue, false},
    {"soldier_green.bmp", 0xFF4A5E34, 0xFF36462A, 0xFF44543A, 0xFF2A2418, 0xFFD0A078, 0xFF3A2A1A, 0xFF7A8A4A, true},
    {"soldier_white.bmp", 0xFFD8DCE0, 0xFFA8B0B8, 0xFFC8CCD0, 0xFF505050, 0xFFE0B890, 0xFF6A5030, 0xFF8898A8, true},
    {"hage.bmp", 0xFF6A6050, 0xFF4A4236, 0xFF3A3A40, 0xFF1A1A1A, 0xFFE0B088, 0xFFD8A880, 0xFF806040, false},
    {"soldier_violet.bmp", 0xFF4A3C6A, 0xFF30284A, 0xFF3A3050, 0xFF181818, 0xFFD0A078, 0xFF2A1A10, teamBlue, true},
    {"soldier_blue.bmp", 0xFF2C4A8A, 0xFF1E3464, 0xFF26365A, 0xFF141414, 0xFFD8A880, 0xFF3A2A1A, teamBlue, true},
    {"robot.bmp", 0xFF8A9098, 0xFF5A6068, 0xFF70767E, 0xFF40444A, 0xFFA0A8B0, 0xFF606870, 0xFFE0C020, false},
    {"gs.bmp", 0xFF303030, 0xFF202020, 0xFF2A2A2A, 0xFF101010, 0xFFD8A880, 0xFF101010, 0xFF808080, false},
    {"soldier0.bmp", 0xFF7A3A30, 0xFF5A2822, 0xFF4A3A30, 0xFF1A1410, 0xFFD8A880, 0xFF2A1A10, teamRed, true},
    {"police.bmp", 0xFF28385A, 0xFF1C2840, 0xFF202A40, 0xFF101010, 0xFFD8A880, 0xFF202A40, 0xFFE0E0E0, false},
    {"riiman.bmp", 0xFF50545A, 0xFF3A3E44, 0xFF40444A, 0xFF201810, 0xFFE0B088, 0xFF201810, 0xFFE8E8E8, false},
    {"syatu.bmp", 0xFFE8E4D8, 0xFFC8C4B8, 0xFF5A5048, 0xFF3A2A1A, 0xFFD8A880, 0xFF4A3020, 0xFF7090B0, false},
    {"islam.bmp", 0xFFB8A888, 0xFF908060, 0xFF8A7A5A, 0xFF4A3A2A, 0xFFB88860, 0xFFE8E0D0, 0xFF5A6A3A, false},
    {"woman.bmp", 0xFF8A3A5A, 0xFF6A2A44, 0xFF2A2A40, 0xFF1A1A1A, 0xFFE8C0A0, 0xFF7A4A20, 0xFFE8A0B0, false},
    {"civ1.bmp", 0xFF3A7A5A, 0xFF2A5A44, 0xFF4A4A5A, 0xFF2A2A2A, 0xFFD8A880, 0xFF3A2A1A, 0xFFC8C8C8, false},
    {"civ2.bmp", 0xFFA88A3A, 0xFF806A2A, 0xFF3A4A6A, 0xFF2A2A2A, 0xFFC09070, 0xFF1A1A1A, 0xFFD8D8D8, false},
    {"civ3.bmp", 0xFF6A6A8A, 0xFF4A4A6A, 0xFF5A4A3A, 0xFF2A2A2A, 0xFFE0B890, 0xFF8A6A3A, 0xFFB0B0B0, false},
    {"soldier1.bmp", 0xFF5A5A40, 0xFF42422E, 0xFF4A4A36, 0xFF1A1A12, 0xFFD0A078, 0xFF2A2018, 0xFF9A3A2A, true},
    {"soldier2.bmp", 0xFF8A7A56, 0xFF6A5A3E, 0xFF7A6A4E, 0xFF3A2E20, 0xFFC89870, 0xFF2A2018, 0xFF6A5A3A, true},
    {"zombie1.bmp", 0xFF5A6A4A, 0xFF3A4A2E, 0xFF3A3A30, 0xFF2A2A20, 0xFF8AA07A, 0xFF2A3020, 0xFF6A2A20, false},
    {"zombie2.bmp", 0xFF6A5A4A, 0xFF4A3A2E, 0xFF3A3040, 0xFF2A2020, 0xFF98A888, 0xFF3A3A2A, 0xFF7A2A20, false},
    {"zombie3.bmp", 0xFF4A4A5A, 0xFF30303E, 0xFF40383A, 0xFF201A1A, 0xFF90A080, 0xFF1A1A1A, 0xFF6A1A1A, false},
    {"zombie4.bmp", 0xFF7A7A6A, 0xFF5A5A4A, 0xFF4A4A3A, 0xFF2A2A20, 0xFFA0B090, 0xFF4A4A30, 0xFF5A2020, false},
    {"riiman_g.bmp", 0xFF5A6A5A, 0xFF445044, 0xFF404A40, 0xFF201810, 0xFFE0B088, 0xFF201810, 0xFFE8E8E8, false},
    {"riiman_k.bmp", 0xFF6A5A40, 0xFF50442E, 0xFF4A4030, 0xFF201810, 0xFFE0B088, 0xFF201810, 0xFFE8E8E8, false},
    {"islam2.bmp", 0xFF5A4A3A, 0xFF42362A, 0xFF6A5A4A, 0xFF2A2018, 0xFFB08058, 0xFF1A1A1A, 0xFF3A5A3A, false},
    {"riiman_b.bmp", 0xFF2A3050, 0xFF1E2238, 0xFF24283C, 0xFF101010, 0xFFE0B088, 0xFF201810, 0xFFE8E8E8, false},
    {"syatu2.bmp", 0xFF8AB0D0, 0xFF6A90B0, 0xFF3A3A3A, 0xFF1A1A1A, 0xFFD8A880, 0xFF2A1A10, 0xFFE8E8E8, false},
    {"soldier3.bmp", 0xFF6A2A2A, 0xFF4A1E1E, 0xFF3A2E2A, 0xFF141010, 0xFFC89870, 0xFF1A1210, teamRed, true},
    {"vorno.bmp", 0xFF3A3A3A, 0xFF2A2A2A, 0xFF303030, 0xFF101010, 0xFFE8C8A8, 0xFFE8D080, 0xFFC02060, false},
};

// Works in layers: cloth and camouflage over the whole sheet, then the body regions on top, then
// tone shading. Later fills cover earlier ones, so the order of the steps decides what stays
// visible.
static void paintSkin(const SkinStyle& s, uint32_t seed) {
    clearImage(image, 128, 128, s.cloth);
    if (s.camouflage)
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                if (valueNoise(x / 10.0f, y / 10.0f, 13, seed) > 0.25f) pixelAt(image, x, y) = s.clothDark;
    // The offsets added to seed differ from layer to layer, so the noise of one region does not
    // repeat that of another on the same skin.
    noiseRegion({0, 0, 1, 1}, 10, 3, seed + 7);
    // Face: skin, hair line, eyes, nose, mouth.
    fillRegion(skinFace, s.skin);
    // The face details are raw pixels on the 128 sheet, not taken from the skin layout, so moving
    // skinFace there means moving these too. The eyes mirror each other about x = 16.
    fillRect(image, 0, 0, 32, 7, s.hair);
    fillRect(image, 7, 13, 12, 17, 0xFF202020);
    fillRect(image, 20, 13, 25, 17, 0xFF202020);
    fillRect(image, 14, 18, 18, 22, darker(s.skin, 30));
    fillRect(image, 11, 25, 21, 27, 0xFF703030);
    fillRegion(skinHair, s.hair);
    noiseRegion(skinHair, 14, 2, seed + 1);
    fillRegion(skinHand, s.skin);
    fillRegion(skinHelmet, s.camouflage ? 0xFF4C5040 : s.clothDark);  // soldiers wear olive steel
    noiseRegion(skinHelmet, 10, 2, seed + 2);
    // A broad band of the accent colour across chest and back and round the
    // sleeve, so that the characters of a team are told apart at a glance.
    fillRect(image, 64, 10, 128, 24, s.band);
    fillRect(image, 64, 42, 128, 56, s.band);
    // Drawn after the chest band, so the dark strip runs across it unbroken.
    fillRect(image, 94, 0, 98, 32, s.clothDark);
    fillRect(image, 0, 36, 32, 46, s.band);
    fillRegion(skinTrousers, s.trousers);
    // The flat trouser fill has covered the first camouflage pass, so the patches are painted
    // again with smaller cells and another seed. The loop bounds are fixed pixels and must stay in
    // step with skinTrousers.
    if (s.camouflage)
        for (int y = 64; y < 96; y++)
            for (int x = 0; x < 64; x++)
                if (valueNoise(x / 8.0f, y / 8.0f, 8, seed + 3) > 0.3f) pixelAt(image, x, y) = s.clothDark;
    noiseRegion(skinTrousers, 10, 3, seed + 4);
    fillRegion(skinBoot, s.boots);
    noiseRegion(skinBoot, 8, 2, seed + 5);
    fillRegion(skinBelt, 0xFF2A2418);
    fillRegion(skinBand, s.band);
    noiseRegion(skinBand, 12, 4, seed + 6);
    // Shading has to follow the fills and noise, since a later fill would wipe it out. The face is
    // left out and keeps one tone.
    for (UvRect r : {skinHair, skinSleeve, skinHand, skinHelmet, skinTrousers, skinBoot, skinBelt, skinBand}) shadeTones(r);
}

// ---- weapons, articles, small models -----------------------------------

struct GunTexture {
    const char* file;
    // metal is the background of the whole sheet; the other three fill their own regions from the
    // layout.
    uint32_t metal, grip, detail, light;
};

static const GunTexture gunTextures[] = {
    {"psg1.bmp", 0xFF2A2C2E, 0xFF3A3C34, 0xFF202224, 0xFF18181C},
    {"mp5.bmp", 0xFF303234, 0xFF1E1E20, 0xFF262628, 0xFF5A5C60},
    {"glock18.bmp", 0xFF28282A, 0xFF1A1A1A, 0xFF323234, 0xFF606060},
    {"m92f.bmp", 0xFF1E1E20, 0xFF5A4030, 0xFF2A2A2C, 0xFF707070},
    {"grenade.bmp", 0xFF4A5A34, 0xFF3A4A2A, 0xFF8A8A80, 0xFFB0A040},
    {"ak47.bmp", 0xFF2E2C2A, 0xFF8A4A20, 0xFF3A3836, 0xFF6A6A68},
    {"mp5sd.bmp", 0xFF2A2C2E, 0xFF1E1E20, 0xFF1A1A1C, 0xFF5A5C60},
    {"p90.bmp", 0xFF3A3A36, 0xFF2A2A28, 0xFF4A4A40, 0xFF5A5A50},
    {"m249.bmp", 0xFF2A2C2A, 0xFF3A3C36, 0xFF4A4C3A, 0xFF5A5A58},
    {"m4.bmp", 0xFF222224, 0xFF2A2A2C, 0xFF303034, 0xFF505054},
    {"ump.bmp", 0xFF2C2C2E, 0xFF202022, 0xFF38383A, 0xFF585858},
    {"mac10.bmp", 0xFF323436, 0xFF222222, 0xFF2A2A2C, 0xFF6A6A6C},
    {"case.bmp", 0xFFC8A040, 0xFFB08830, 0xFFD8B050, 0xFFE8C870},
    {"cg.bmp", 0xFF5A5C60, 0xFF6A4428, 0xFF48484C, 0xFF8A8A8E},
    {"glock17.bmp", 0xFF2A2A2C, 0xFF1A1A1A, 0xFF343436, 0xFF606060},
    {"de.bmp", 0xFF9A9CA0, 0xFF2A2A2A, 0xFF7A7C80, 0xFFC0C2C6},
    {"aug.bmp", 0xFF4A5A40, 0xFF3A4832, 0xFF2A2A2A, 0xFF1A1A1C},
    {"m1.bmp", 0xFF2A2A2C, 0xFF6A4020, 0xFF303032, 0xFF5A5A5C},
    {"famas.bmp", 0xFF3A3C36, 0xFF2A2C28, 0xFF4A4C44, 0xFF1C1C1C},
    {"mk23.bmp", 0xFF2C2C2A, 0xFF242420, 0xFF34342E, 0xFF5A5A56},
};

static void paintGun(const GunTexture& g, uint32_t seed) {
    clearImage(image, 64, 64, g.metal);
    fillRegion(gunGrip, g.grip);
    fillRegion(gunDetail, g.detail);
    fillRegion(gunLight, g.light);
    // These lines and the next are placed in raw pixels: eight in the right half of the top 32
    // rows, four in the left half. They need changing if the gun regions move.
    for (int y = 2; y < 32; y += 4) fillRect(image, 32, y, 64, y + 1, darker(g.grip, 20));  // grip chequering
    for (int y = 4; y < 32; y += 9) fillRect(image, 0, y, 32, y + 1, darker(g.metal, -22));  // machined edges
    addNoise(image, 0, 0, 64, 64, 8, 2, seed);
    for (UvRect r : {gunMetal, gunGrip, gunDetail, gunLight}) shadeTones(r);
}

static void paintCan(uint32_t seed) {
    clearImage(image, 64, 64, 0xFFC82020);
    fillRect(image, 0, 0, 64, 6, 0xFFC0C0C0);
    fillRect(image, 0, 58, 64, 64, 0xFFC0C0C0);
    fillRect(image, 0, 22, 64, 34, 0xFFF0F0F0);
    // Six blocks with gaps of four pixels, and four left free at either side, centred in the pale
    // band with three pixels above and below.
    for (int x = 4; x < 60; x += 10) fillRect(image, x, 25, x + 6, 31, 0xFFC82020);
    addNoise(image, 0, 0, 64, 64, 6, 4, seed);
}

static void paintComputer(uint32_t body, uint32_t seed) {
    // Left half: the front with drive bays, a screen and a lamp; right half: plain sides.
    clearImage(image, 64, 64, body);
    fillRect(image, 3, 4, 29, 10, 0xFF404040);
    fillRect(image, 3, 12, 29, 18, 0xFF404040);
    // The dark rectangle is drawn first and the lighter one two pixels inside it, which leaves a
    // frame round the screen.
    fillRect(image, 4, 22, 28, 44, 0xFF1A2A3A);
    fillRect(image, 6, 24, 26, 42, 0xFF2A4A6A);
    fillRect(image, 22, 52, 26, 56, 0xFF30E030);
    for (int y = 6; y < 60; y += 6) fillRect(image, 36, y, 60, y + 2, darker(body, 40));
    addNoise(image, 0, 0, 64, 64, 6, 4, seed);
}

static void paintChair(uint32_t seed) {
    clearImage(image, 64, 64, 0xFF3A4A7A);
    fillRect(image, 0, 32, 64, 64, 0xFF505860);
    addNoise(image, 0, 0, 64, 64, 12, 3, seed);
}

static void paintCarton(uint32_t seed) {
    clearImage(image, 64, 64, 0xFFB08A58);
    fillRect(image, 28, 0, 36, 64, 0xFFC8B080);  // tape
    // Follows the tape, so the border line crosses it at both ends.
    frameRect(image, 0, 0, 64, 64, 0xFF806040);
    drawLine(image, 8, 48, 20, 48, 0xFF403020);
    drawLine(image, 14, 40, 14, 56, 0xFF403020);
    addNoise(image, 0, 0, 64, 64, 10, 3, seed);
}

static void paintCone(uint32_t seed) {
    clearImage(image, 64, 64, 0xFFF06010);
    fillRect(image, 0, 14, 64, 22, 0xFFF0F0F0);
    fillRect(image, 0, 32, 64, 40, 0xFFF0F0F0);
    fillRect(image, 0, 52, 64, 64, 0xFF303030);  // the square foot
    addNoise(image, 0, 0, 64, 64, 6, 4, seed);
}

// ---- skies, sprites, scope, title ---------------------------------------

// The horizon of each sky is the game's fog colour for that sky number, so
// the sky fades into the fog at the horizon.
static const int skyColours[6][3] = {{15, 15, 15}, {60, 90, 80}, {25, 25, 30}, {10, 20, 30}, {30, 10, 10}, {90, 55, 40}};

// number indexes skyColours directly and must lie between 0 and 5.
static void paintSky(int number, uint32_t seed) {
    clearImage(image, 256, 128, 0);
    const int* h = skyColours[number];
    for (int y = 0; y < 128; y++) {
        // Row 0 is the zenith and row 64 the horizon.
        float t = y < 64 ? y / 64.0f : 1.0f;
        for (int x = 0; x < 256; x++) {
            float cloud = valueNoise(x / 16.0f, y / 8.0f, 16, seed) * 0.5f + 0.5f;
            // Squaring thins out the middling values, 0.5 becoming 0.25, and the factor 1 - t
            // fades the clouds to nothing at the horizon.
            cloud = y < 64 ? cloud * cloud * (1.0f - t) : 0.0f;
            // At the horizon t is 1 and cloud is 0, so the result is exactly the table colour. For
            // sky 1 a cloudless zenith is (30, 45, 78) and the horizon (60, 90, 80).
            int r = int(h[0] * (0.5f + 0.5f * t) + cloud * 70);
            int g = int(h[1] * (0.5f + 0.5f * t) + cloud * 70);
            int b = int(h[2] * (0.6f + 0.4f * t) + cloud * 80 + (1.0f - t) * 30);
            pixelAt(image, x, y) = argb(255, r, g, b);
        }
    }
    if (number == 2 || number == 3)  // the night skies have stars
        for (int i = 0; i < 120; i++) {
            // Column and row come from different bits of the hash. Rows stop at 55, which keeps
            // the stars above the horizon at row 64; two of them may share a pixel.
            uint32_t hsh = hashBits(i, number, seed);
            pixelAt(image, int(hsh % 256), int((hsh >> 8) % 56)) = 0xFFE0E0E8;
        }
}

static void paintSmoke(uint32_t seed) {
    clearImage(image, 64, 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            // Opacity falls from the centre to the rim, and the noise frays the outline.
            float a = 1.0f - sqrtf(dx * dx + dy * dy) + valueNoise(x / 6.0f, y / 6.0f, 11, seed) * 0.35f;
            // The clamp must come before powf, which gives NaN for a negative base with a
            // fractional exponent. The power then softens the edge: 0.5 becomes an alpha of 84.
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            pixelAt(image, x, y) = argb(int(powf(a, 1.6f) * 255), 255, 255, 255);
        }
}

static void paintFlash() {
    clearImage(image, 64, 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32;
            // star is the reach of the flash in this direction, from 1.0 at six points down to 0.1
            // between them. It stays above zero, so the division below is sound.
            float d = sqrtf(dx * dx + dy * dy), star = 0.55f + 0.45f * cosf(atan2f(dy, dx) * 6.0f);
            float a = 1.0f - d / star;
            a = a < 0 ? 0 : a;
            // The colour follows the opacity, from (255, 255, 230) at full strength to (255, 200,
            // 80) at the rim.
            pixelAt(image, x, y) = argb(int(a * 255), 255, 200 + int(a * 55), 80 + int(a * 150));
        }
}

static void paintBlood(uint32_t seed) {
    clearImage(image, 64, 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32;
            float d = sqrtf(dx * dx + dy * dy) + valueNoise(x / 5.0f, y / 5.0f, 13, seed) * 0.35f;
            // Solid up to 0.6, then a straight ramp to nothing at 0.8; at 0.7 it is about half.
            // The noise in d makes the edge ragged.
            float a = d < 0.6f ? 1.0f : d < 0.8f ? (0.8f - d) * 5 : 0.0f;
            pixelAt(image, x, y) = argb(int(a * 230), 150 - int(d * 60), 8, 8);
        }
}

// The same size as the other effect sprites, so that all of them share one
// array texture and a frame full of effects never changes texture.
static void paintCaseSprite() {
    clearImage(image, 64, 64, 0);
    fillRect(image, 24, 12, 40, 52, 0xFFD8B048);
    fillRect(image, 24, 12, 28, 52, 0xFFF0D070);
    fillRect(image, 22, 48, 42, 54, 0xFFB08830);
}

static void paintScope() {
    // A black mask with a clear round view. The game stretches it over 640 x 480,
    // so the hole is drawn as an ellipse that becomes a circle on screen.
    clearImage(image, 512, 512, 0xFF000000);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            // The factor 4/3 cancels the stretch. The hole reaches about 177 pixels sideways and
            // 236 up and down in the texture, and both become about 221 on screen.
            float dx = (x + 0.5f - 256) / 256 * (640.0f / 480.0f), dy = (y + 0.5f - 256) / 256;
            float d = sqrtf(dx * dx + dy * dy);
            // Between 0.86 and 0.92 the alpha climbs from 0 to 255, which gives the rim a soft
            // edge.
            if (d < 0.92f) pixelAt(image, x, y) = argb(d > 0.86f ? int((d - 0.86f) / 0.06f * 255) : 0, 0, 0, 0);
        }
    // Both hairs leave out 246 to 266, so the aiming point stays uncovered.
    for (int i = 30; i < 482; i++)
        if (i < 246 || i > 266) {
            pixelAt(image, i, 256) = 0xFF000000;
            pixelAt(image, 256, i) = 0xFF000000;
        }
    // Four ticks below the centre, at rows 280, 304, 328 and 352.
    for (int k = 1; k < 5; k++) fillRect(image, 250, 256 + k * 24, 263, 257 + k * 24, 0xFF000000);
}

static void paintTitle(uint32_t seed) {
    // KORVANE in blocky letters on a dark plate: red, white, blue.
    clearImage(image, 512, 128, 0);
    // Indexed by letter, then row, then column; an X is a filled cell.
    static const char* letters[7][7] = {
        {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"},
        {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."},
        {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"},
        {"X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X..", "..X.."},
        {"..X..", ".X.X.", "X...X", "XXXXX", "X...X", "X...X", "X...X"},
        {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"},
        {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},
    };
    fillRect(image, 8, 14, 504, 114, 0xC0202428);
    frameRect(image, 8, 14, 504, 114, 0xFFB0B4B8);
    for (int l = 0; l < 7; l++)
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (letters[l][row][col] == 'X') {
                    // Cells are 11 pixels and letters start 66 apart, so a letter of 55 is
                    // followed by a gap of one cell. The word spans x 30 to 481 on the plate.
                    int x = 30 + l * 66 + col * 11, y = 26 + row * 11;
                    // The shadow falls on cells to the right and below, which this loop order
                    // paints later. They cover it, so it shows only outside the letter's shape.
                    fillRect(image, x + 2, y + 2, x + 13, y + 13, 0xFF000000);
                    fillRect(image, x, y, x + 11, y + 11, l < 3 ? 0xFFE04040 : l == 3 ? 0xFFE0E0E0 : 0xFF5A70F0);
                }
    addNoise(image, 8, 14, 504, 114, 10, 4, seed);
}

// Both directories are used as plain path prefixes. The order of the steps matters only through
// the seeds, and zero means that all files were written.
int writeAllTextures(const char* dataDir, const char* levelDir) {
    int failed = 0;
    // Each painter that uses noise takes the next value: level textures 1 to 16, skins 17 to 46,
    // guns 47 to 66, then the rest. A seeded step added in the middle changes the look of all that
    // follow.
    uint32_t seed = 1;
    for (const LevelTexture& t : levelTextures) {
        paintLevelTexture(t, seed++);
        failed += !save(levelDir, t.file, false);
    }
    char file[128];
    for (const SkinStyle& s : skins) {
        paintSkin(s, seed++);
        snprintf(file, sizeof file, "model/%s", s.file);
        failed += !save(dataDir, file, false);
    }
    for (const GunTexture& g : gunTextures) {
        paintGun(g, seed++);
        snprintf(file, sizeof file, "model/weapon/%s", g.file);
        failed += !save(dataDir, file, false);
    }
    clearImage(image, 16, 16, 0xFFFFB040);  // a tracer: hot white core, orange rim
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Steps away from the middle 2 x 2 pixels, across plus down: 0 there and 14 in the
            // corners. Blue drops fastest, so the colour turns from near white to orange.
            int d = (x < 8 ? 7 - x : x - 8) + (y < 8 ? 7 - y : y - 8);
            pixelAt(image, x, y) = argb(255, 255, 250 - d * 10, 220 - d * 20);
        }
    failed += !save(dataDir, "model/bullet.bmp", false);
    paintCan(seed++);
    failed += !save(dataDir, "article/can.bmp", false);
    paintComputer(0xFFC8C4B8, seed++);
    failed += !save(dataDir, "article/pc.bmp", false);
    paintComputer(0xFF3A3A3E, seed++);
    failed += !save(dataDir, "article/pc_sw.bmp", false);
    paintComputer(0xFF8A7A6A, seed++);
    failed += !save(dataDir, "article/pc_d.bmp", false);
    paintChair(seed++);
    failed += !save(dataDir, "article/isu.bmp", false);
    paintCarton(seed++);
    failed += !save(dataDir, "article/dan.bmp", false);
    paintCone(seed++);
    failed += !save(dataDir, "article/cone.bmp", false);
    // Starts at 1, so file sky1 uses the second row of skyColours.
    for (int k = 1; k <= 5; k++) {
        paintSky(k, seed++);
        snprintf(file, sizeof file, "sky/sky%d.bmp", k);
        failed += !save(dataDir, file, false);
    }
    paintSmoke(seed++);
    failed += !save(dataDir, "smoke.dds", true);
    // The flash, case and scope painters use no noise, so they take no seed and leave the sequence
    // as it is.
    paintFlash();
    failed += !save(dataDir, "mflash.dds", true);
    paintBlood(seed++);
    failed += !save(dataDir, "blood.dds", true);
    paintCaseSprite();
    failed += !save(dataDir, "yakkyou.dds", true);
    paintScope();
    failed += !save(dataDir, "scope.dds", true);
    paintTitle(seed++);
    failed += !save(dataDir, "title.dds", true);
    return failed;
}
