// korvane_mappic: overhead PNGs of a compiled mission, one for each storey,
// so a map can be seen without starting the game. Each picture is cut just
// above its storey's floors, as a builder's floor plan is, so that rooms under
// roofs and upper floors show: surfaces are shaded by height, the solids the
// cut passes through are walls, surfaces of storeys below are dimmed. Seats
// are drawn in their team colour with a tick for their facing, weapons as
// yellow squares and articles as white diamonds; a legend under the plan says
// which is which.
//   korvane_mappic <mission directory> <picture directory | name.png> [--font <file.ttf>]
// The pictures are named after the mission's title ("underground-floor1.png")
// in the picture directory, or name-floor1.png, name-floor2.png ... beside a
// name.png given; each path written is printed.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/png_file.h"
#include "world/block_geometry.h"
#include "tools/mappic/mission_floors.h"
#include "world/points.h"
#include "world/standing_floors.h"

namespace {

constexpr int maxSide = 1024;       // of the plan, pixels
constexpr int legendHeight = 62;    // three lines of text under the plan
constexpr int legendWidth = 520;
constexpr int maxWidth = maxSide > legendWidth ? maxSide : legendWidth;
constexpr int maxHeight = maxSide + legendHeight;
constexpr float cutAboveFloor = 1.0f;  // the plan is cut this far above a storey's highest floor

uint8_t picture[maxWidth * maxHeight * 3];
float topAt[maxSide * maxSide];
int width, height;        // of the whole picture
int planWidth, planHeight;
float minX, minZ, pixelsPerUnit;
float lowY, highY;        // of the block tops, for the shading

struct Colour {
    int r, g, b;
};
constexpr Colour background{20, 20, 24};
constexpr Colour wallColour{96, 64, 48};
constexpr Colour edgeColour{10, 10, 10};
constexpr Colour redSeat{255, 60, 60}, blueSeat{100, 60, 255};
constexpr Colour weaponColour{255, 220, 0}, articleColour{240, 240, 240};

void put(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = picture + (y * width + x) * 3;
    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
}
// North (+z) is up in the picture.
int toPixelX(float x) { return int((x - minX) * pixelsPerUnit); }
int toPixelY(float z) { return planHeight - 1 - int((z - minZ) * pixelsPerUnit); }

void discAt(int cx, int cy, int rp, Colour c) {
    for (int dy = -rp; dy <= rp; dy++)
        for (int dx = -rp; dx <= rp; dx++)
            if (dx * dx + dy * dy <= rp * rp) put(cx + dx, cy + dy, c);
}
void squareAt(int cx, int cy) {
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) put(cx + dx, cy + dy, abs(dx) == 3 || abs(dy) == 3 ? edgeColour : weaponColour);
}
void diamondAt(int cx, int cy) {
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++)
            if (abs(dx) + abs(dy) <= 4) put(cx + dx, cy + dy, abs(dx) + abs(dy) == 4 ? edgeColour : articleColour);
}
void seatAt(int cx, int cy, float angle, Colour c) {
    int rp = int(0.35f * pixelsPerUnit) + 1;
    if (rp < 3) rp = 3;
    discAt(cx, cy, rp + 1, edgeColour);
    discAt(cx, cy, rp, c);
    int length = int(pixelsPerUnit * 0.9f);
    if (length < 6) length = 6;
    for (int k = 0; k < length; k++) put(cx + int(sinf(angle) * k), cy - int(cosf(angle) * k), c);
}

Colour shade(float top, float dim) {
    float s = highY > lowY ? (top - lowY) / (highY - lowY) : 0.5f;
    s = fminf(fmaxf(s, 0.0f), 1.0f);
    return Colour{int((50 + 190 * s) * dim), int((70 + 170 * s) * dim), int((90 + 120 * s) * dim)};
}

// ---- text -------------------------------------------------------------------

FT_Library fontLibrary;
FT_Face font;
bool haveFont = false;

bool openFont(const char* path) {
    if (FT_Init_FreeType(&fontLibrary)) return false;
    if (FT_New_Face(fontLibrary, path, 0, &font)) {
        FT_Done_FreeType(fontLibrary);
        return false;
    }
    FT_Set_Pixel_Sizes(font, 0, 13);
    haveFont = true;
    return true;
}

// Draws text with its baseline at y; returns the x after it.
int text(int x, int y, const char* s, Colour c) {
    if (!haveFont) return x + 8 * int(strlen(s));
    for (; *s; s++) {
        if (FT_Load_Char(font, (unsigned char)*s, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = font->glyph;
        for (unsigned gy = 0; gy < g->bitmap.rows; gy++)
            for (unsigned gx = 0; gx < g->bitmap.width; gx++) {
                int a = g->bitmap.buffer[gy * g->bitmap.pitch + gx];
                if (a < 100) continue;  // solid letters: a picture's colours stay few
                put(x + g->bitmap_left + int(gx), y - g->bitmap_top + int(gy), c);
            }
        x += int(g->advance.x >> 6);
    }
    return x;
}

// ---- the plan -----------------------------------------------------------------

void drawPlan(const MissionFloor* floors, int floorCount, int k) {
    float cut = floors[k].high + cutAboveFloor;
    float storeyBottom = floors[k].low - 0.75f;
    for (int y = 0; y < planHeight; y++)
        for (int x = 0; x < planWidth; x++) {
            float wx = minX + (x + 0.5f) / pixelsPerUnit, wz = minZ + (planHeight - 1 - y + 0.5f) / pixelsPerUnit;
            SolidSpan spans[maxBlocks];
            int n = solidSpansAt(wx, wz, spans, maxBlocks);
            float top = -1e9f;
            bool wall = false, steep = false;
            for (int i = 0; i < n; i++) {
                if (spans[i].bottom < cut && spans[i].top > cut) wall = true;
                if (spans[i].top <= cut && spans[i].top > top) {
                    top = spans[i].top;
                    steep = spans[i].topNormalY < standingSlopeLimitY;
                }
            }
            // Walls read as one height above the cut, for the edge lines.
            topAt[y * planWidth + x] = wall ? cut + 10.0f : top;
            if (wall) {
                put(x, y, wallColour);
            } else if (top < -1e8f) {
                put(x, y, background);
            } else {
                // A floor of a lower storey, seen through a stairwell or past
                // a ledge, is dimmed; a surface too steep to stand on hatched.
                float dim = top < storeyBottom ? 0.55f : 1.0f;
                if (steep && ((x + y) / 3) % 2 == 0) dim *= 0.75f;
                put(x, y, shade(top, dim));
            }
        }
    // Darken the edges where the height changes, so walls and steps read as lines.
    for (int y = 1; y < planHeight; y++)
        for (int x = 1; x < planWidth; x++) {
            float h = topAt[y * planWidth + x];
            if (fabsf(h - topAt[y * planWidth + x - 1]) > 0.2f || fabsf(h - topAt[(y - 1) * planWidth + x]) > 0.2f)
                put(x, y, edgeColour);
        }
    for (int i = 0; i < pointCount; i++) {
        const Point& p = points[i];
        float x = p.x, z = p.z;
        if (missionFloorOf(floors, floorCount, p.y) != k) continue;
        if (p.kind == PointHuman || p.kind == PointHumanOneWeapon) {
            // The human's team is in the parameter point its first parameter names.
            int team = 0;
            int params = (uint8_t)p.param1;
            if ((pointResolved[i] & 1) && params < pointCount && points[params].kind == PointHumanParams)
                team = points[params].param2;
            seatAt(toPixelX(x), toPixelY(z), p.angle, team ? blueSeat : redSeat);
        } else if (p.kind == PointWeapon) {
            squareAt(toPixelX(x), toPixelY(z));
        } else if (p.kind == PointArticle) {
            diamondAt(toPixelX(x), toPixelY(z));
        }
    }
}

void drawLegend(const char* title, int floorCount, int k, const MissionFloor& floor) {
    int y0 = planHeight;
    char line[200];
    snprintf(line, sizeof line, "%s - floor %d of %d, at %.1f", title, k + 1, floorCount, floor.low);
    text(6, y0 + 16, line, Colour{255, 255, 255});
    int x = 12, y = y0 + 35;
    seatAt(x, y, 0.0f, redSeat);
    x = text(x + 10, y + 5, "RED seat", redSeat) + 18;
    seatAt(x, y, 0.0f, blueSeat);
    x = text(x + 10, y + 5, "BLUE seat", blueSeat) + 18;
    squareAt(x, y);
    x = text(x + 10, y + 5, "weapon", weaponColour) + 18;
    diamondAt(x, y);
    text(x + 10, y + 5, "article", articleColour);
    x = 6, y = y0 + 54;
    for (int dy = -8; dy <= 0; dy++)
        for (int dx = 0; dx < 12; dx++) put(x + dx, y + dy, wallColour);
    snprintf(line, sizeof line, "wall, cut at %.1f", floor.high + cutAboveFloor);
    x = text(x + 16, y, line, Colour{220, 220, 220}) + 18;
    for (int dy = -8; dy <= 0; dy++)
        for (int dx = 0; dx < 12; dx++) put(x + dx, y + dy, shade(floor.low - 2.0f, 0.55f));
    x = text(x + 16, y, "floor below", Colour{220, 220, 220}) + 18;
    for (int dy = -8; dy <= 0; dy++)
        for (int dx = 0; dx < 12; dx++) put(x + dx, y + dy, ((dx + dy + 9) / 3) % 2 ? shade(floor.low, 1.0f) : shade(floor.low, 0.75f));
    text(x + 16, y, "too steep to stand", Colour{220, 220, 220});
}

// ---- files ------------------------------------------------------------------

long readFile(const char* path, uint8_t* bytes, size_t size) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    size_t n = fread(bytes, 1, size, f);
    fclose(f);
    return long(n);
}

// The picture name from the mission's title: "DESERT TOWN team death match"
// gives "desert_town"; the directory's own name when there is no title.
void missionName(const char* missionDir, char* name, size_t size, char* title, size_t titleSize) {
    char path[1100];
    title[0] = 0;
    snprintf(path, sizeof path, "%s/temp.txt", missionDir);
    if (FILE* f = fopen(path, "rb")) {
        if (!fgets(title, (int)titleSize, f)) title[0] = 0;
        fclose(f);
    }
    title[strcspn(title, "\r\n")] = 0;
    char words[128];
    snprintf(words, sizeof words, "%s", title);
    const char* suffix = " team death match";
    size_t n = strlen(words), sn = strlen(suffix);
    if (n > sn && strcmp(words + n - sn, suffix) == 0) words[n - sn] = 0;
    size_t used = 0;
    bool gap = false;
    for (const char* c = words; *c && used + 1 < size; c++) {
        if (isalnum((unsigned char)*c)) {
            if (gap && used > 0 && used + 2 < size) name[used++] = '_';
            name[used++] = char(tolower((unsigned char)*c));
            gap = false;
        } else {
            gap = true;
        }
    }
    name[used] = 0;
    if (used > 0) return;
    char dir[1024];
    snprintf(dir, sizeof dir, "%s", missionDir);
    for (size_t k = strlen(dir); k > 1 && dir[k - 1] == '/'; k--) dir[k - 1] = 0;
    const char* base = strrchr(dir, '/');
    snprintf(name, size, "%s", base ? base + 1 : dir);
    if (!title[0]) snprintf(title, titleSize, "%s", name);
}

uint8_t fileBytes[1 << 20];

}  // namespace

int main(int argc, char** argv) {
    const char* missionDir = nullptr;
    const char* out = nullptr;
    const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--font") == 0 && i + 1 < argc) fontPath = argv[++i];
        else if (!missionDir) missionDir = argv[i];
        else if (!out) out = argv[i];
        else missionDir = nullptr, i = argc;
    }
    if (!missionDir || !out) {
        fprintf(stderr, "usage: korvane_mappic <mission directory> <picture directory | name.png> [--font <file.ttf>]\n");
        return 2;
    }
    headlessRun = 1;
    // The mission read into the game's own level and point tables.
    char path[1200];
    snprintf(path, sizeof path, "%s/temp.bd1", missionDir);
    long n = readFile(path, fileBytes, sizeof fileBytes);
    if (n < 0) {
        fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    parseBlockData(fileBytes, size_t(n));
    buildBlockGeometry();
    snprintf(path, sizeof path, "%s/temp.pd1", missionDir);
    n = readFile(path, fileBytes, sizeof fileBytes);
    if (n < 0) {
        fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    parsePointData(fileBytes, size_t(n));
    float maxX, maxZ, bottomY, topY;
    if (!levelBounds(&minX, &bottomY, &minZ, &maxX, &topY, &maxZ)) {
        fprintf(stderr, "%s: the mission has no blocks\n", missionDir);
        return 1;
    }
    // The tops of the blocks span the shading.
    lowY = 1e9f;
    highY = -1e9f;
    for (int b = 0; b < blockCount; b++) {
        float top = -1e9f;
        for (int c = 0; c < 8; c++) top = fmaxf(top, blocks[b].cornerY[c] * 0.1f);
        lowY = fminf(lowY, top), highY = fmaxf(highY, top);
    }
    pixelsPerUnit = fminf(12.0f, (maxSide - 1) / fmaxf(maxX - minX, maxZ - minZ));
    planWidth = int((maxX - minX) * pixelsPerUnit) + 1;
    planHeight = int((maxZ - minZ) * pixelsPerUnit) + 1;
    width = planWidth > legendWidth ? planWidth : legendWidth;
    height = planHeight + legendHeight;

    MissionFloor floors[maxMissionFloors];
    int floorCount = findMissionFloors(floors, maxMissionFloors);
    if (floorCount == 0) {
        // Nothing to stand on: one plan cut above the highest top.
        floors[0] = MissionFloor{highY, highY, 0.0f};
        floorCount = 1;
    }
    if (!openFont(fontPath)) fprintf(stderr, "cannot load the font %s: the legend has no words\n", fontPath);

    char name[64], title[128];
    missionName(missionDir, name, sizeof name, title, sizeof title);
    char prefix[1100];
    size_t outLength = strlen(out);
    if (outLength > 4 && strcmp(out + outLength - 4, ".png") == 0) {
        snprintf(prefix, sizeof prefix, "%.*s", int(outLength - 4), out);
    } else {
        struct stat st;
        if (stat(out, &st) != 0 || !S_ISDIR(st.st_mode)) {
            fprintf(stderr, "%s is not a directory (or name a picture.png)\n", out);
            return 2;
        }
        snprintf(prefix, sizeof prefix, "%s%s%s", out, out[outLength - 1] == '/' ? "" : "/", name);
    }
    for (int k = 0; k < floorCount; k++) {
        for (int i = 0; i < width * height; i++) {
            picture[i * 3] = uint8_t(background.r);
            picture[i * 3 + 1] = uint8_t(background.g);
            picture[i * 3 + 2] = uint8_t(background.b);
        }
        drawPlan(floors, floorCount, k);
        drawLegend(title, floorCount, k, floors[k]);
        snprintf(path, sizeof path, "%s-floor%d.png", prefix, k + 1);
        if (!writePng(path, picture, width, height, 3)) {
            fprintf(stderr, "cannot write %s\n", path);
            return 1;
        }
        printf("%s\n", path);
    }
    return 0;
}
