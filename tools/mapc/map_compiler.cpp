/*
 * Compiles a text mission into a Level plus its titles, briefing and the line numbers used in
 * messages. The source is read once, line by line; each block or point line appends a record to
 * the output, and names of textures and teams resolve only against lines already read, so
 * declarations must come before their uses. The progress of a run lives in one static record,
 * which the helpers share instead of passing it around. A bad line is reported and counted but
 * reading goes on, so one run can show several mistakes. Checks that need the whole mission follow
 * after the file is closed, and the geometric ones depend on the data prepareLevel derives.
 */
#include "tools/mapc/map_compiler.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Source positions are world units; the files store file units (x 10).
constexpr float fileUnitsPerWorld = 10.0f;
// The test is "at or above", so a ramp of exactly 50 degrees is already refused. Only "ramp" lines
// are held to it, not "wedge" lines.
constexpr float maxRampDegrees = 50.0f;
constexpr float maxRiser = 0.3f;        // world units the movement can step up
constexpr float rampFooting = 0.5f;     // a ramp reaches this far below its low edge
constexpr float textureRepeat = 20.0f;  // file units per texture repeat

// The index in this table is what a weapon point stores in param1, so the order is part of the
// file format. parseLine also refuses rows 0 and 15 by number.
static const char* const weaponNames[23] = {
    "NONE", "MP5", "PSG1", "M92F", "GLOCK18 SEMI", "DESERT EAGLE", "MAC10", "UMP",
    "P90", "M4", "AK47", "AUG", "M249", "GRENADE", "MP5SD", "CASE",
    "GLOCK18 FULL", "M1911", "GLOCK17", "M1", "FAMAS", "MK23", "MK23 SD"};

// The index is stored in param1 of an article point, so reordering the names would change what
// existing sources compile to.
static const char* const articleNames[12] = {
    "can", "computer", "monitor", "desktop", "computer_wide", "monitor_wide", "desktop_wide",
    "chair", "carton", "computer_black", "computer_brown", "cone"};

constexpr int characterRows = 43;

// An entry has the same index as its file name in level.textureName; blocks store that index.
struct SourceTexture {
    char name[32];
};
// team is the side, 0 for RED and 1 for BLUE. label is the entry's index plus one, and seats and
// guards refer to their team by it.
struct SourceTeam {
    char name[32];
    int team, character, label;
};

// State of the run in progress, cleared at the start of compileMapSource. Since there is just one,
// two compilations cannot overlap. blockCount and pointCount may grow past what the level holds,
// and are cut back only when they are copied into it.
static struct {
    const char* path;
    int line;
    MissionSource* out;
    SourceTexture texture[maxLevelTextures];
    int textureCount;
    SourceTeam team[64];
    int teamCount;
    int seatCount[2];
    int humanCount;
    int weaponCount, articleCount;
    int blockCount, pointCount;
    bool skySet;
} parse;

// Reports a problem on the line being read. The count it raises is what makes compileMapSource
// return false in the end; the caller must still leave its own work undone.
static void sourceError(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    fprintf(stderr, "%s:%d: %s\n", parse.path, parse.line, text);
    parse.out->errorCount++;
}

// For checks made after reading, when parse.line has already moved to the end of the file and the
// caller must supply the line a record came from.
static void errorAt(int line, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    fprintf(stderr, "%s:%d: %s\n", parse.path, line, text);
    parse.out->errorCount++;
}

// The whole word has to be consumed, so "12x" fails, as do infinities, NaN and anything beyond
// 3000 either way. value is written even on failure and must not be used then.
static bool readNumber(const char* word, float& value) {
    char* end;
    value = strtof(word, &end);
    if (end == word || *end != 0 || !std::isfinite(value) || fabsf(value) > 3000.0f) {
        sourceError("\"%s\" is not a number", word);
        return false;
    }
    return true;
}

// Stops at the first bad word, so a line gives one message and the later values stay unset.
static bool readNumbers(char** words, int count, float* values) {
    for (int i = 0; i < count; i++)
        if (!readNumber(words[i], values[i])) return false;
    return true;
}

// Compares without regard to case and takes an underscore for a space. Source words are split at
// blanks, so "desert_eagle" is how a line can name "DESERT EAGLE".
static bool sameName(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a == '_' ? ' ' : char(tolower(*a)), y = *b == '_' ? ' ' : char(tolower(*b));
        if (x != y) return false;
    }
    return *a == 0 && *b == 0;
}

// The match is exact, including case. If a name was declared twice, the first declaration wins.
// The error is already reported when -1 comes back, so callers just skip the block.
static int findTexture(const char* name) {
    for (int i = 0; i < parse.textureCount; i++)
        if (strcmp(parse.texture[i].name, name) == 0) return i;
    sourceError("no texture is called \"%s\"", name);
    return -1;
}

// Returns the index into parse.team, not the label; callers look up the label or side through it.
static int findTeam(const char* name) {
    for (int i = 0; i < parse.teamCount; i++)
        if (strcmp(parse.team[i].name, name) == 0) return i;
    sourceError("no team is called \"%s\"", name);
    return -1;
}

// ---- blocks -------------------------------------------------------------

static LevelBlock* newBlock() {
    // The source limit guards the blockLine array. At the limit the count stops growing, and every
    // further block adds an error of its own.
    if (parse.blockCount >= maxSourceBlocks) {
        sourceError("too many blocks");
        return nullptr;
    }
    parse.out->blockLine[parse.blockCount] = parse.line;
    // Blocks beyond the level's limit all land in the last slot, so counting can go on without
    // writing past the array. That slot's content is then meaningless, but compileMapSource
    // reports the excess as an error. The record is not cleared; the caller fills in corners and
    // textures.
    LevelBlock* b = &parse.out->level.block[parse.blockCount < maxLevelBlocks ? parse.blockCount : maxLevelBlocks - 1];
    parse.blockCount++;
    return b;
}

// Each face is mapped flat along the two axes it faces least, so textures keep
// their size on every wall and floor.
static void mapTextures(LevelBlock& b, int sideTexture, int topTexture) {
    for (int f = 0; f < 6; f++) {
        Vec3 n = blockFaceNormal(b, f);
        // Face 1 is the top ring in the numbering of blockFaceCorners. Passing -1 as topTexture
        // puts the side texture on all six faces.
        b.texture[f] = (f == 1 && topTexture >= 0) ? topTexture : sideTexture;
        for (int j = 0; j < 4; j++) {
            // The face's corners are taken in reverse order here: coordinate 0 of a face belongs
            // to the last corner of its ring. Changing one side of this pairing alone would twist
            // the textures.
            Vec3 c = b.corner[blockFaceCorners[f][3 - j]];
            float u, v;
            // Ties go to y first, then to x, so a slope of exactly 45 degrees is still mapped from
            // above like a floor.
            if (fabsf(n.y) >= fabsf(n.x) && fabsf(n.y) >= fabsf(n.z)) {
                u = c.x;
                v = c.z;
            } else if (fabsf(n.x) >= fabsf(n.z)) {
                u = c.z;
                // Negated so that v grows downward on walls.
                v = -c.y;
            } else {
                u = c.x;
                v = -c.y;
            }
            // Corners are already in file units: a wall 4 world units wide spans 40 of them, which
            // makes 2 repeats. The offset comes from the position in the level, so the pattern
            // runs on across neighbouring blocks.
            b.u[f * 4 + j] = u / textureRepeat;
            b.v[f * 4 + j] = v / textureRepeat;
        }
    }
}

// Corners 0..3 are the bottom ring, 4..7 the same columns at the top, so
// that every face of the block file's numbering points outward.
static void setColumns(LevelBlock& b, float x0, float z0, float x1, float z1, const float bottom[4], const float top[4]) {
    // The ring runs x0z0, x0z1, x1z1, x1z0. directionCorners lists its flags in this same order,
    // and both expect x0 < x1 and z0 < z1, or the faces would turn inward.
    const float xs[4] = {x0, x0, x1, x1}, zs[4] = {z0, z1, z1, z0};
    for (int i = 0; i < 4; i++) {
        b.corner[i] = {xs[i] * fileUnitsPerWorld, bottom[i] * fileUnitsPerWorld, zs[i] * fileUnitsPerWorld};
        b.corner[i + 4] = {xs[i] * fileUnitsPerWorld, top[i] * fileUnitsPerWorld, zs[i] * fileUnitsPerWorld};
    }
}

// Swaps the ends of each axis where needed, so a source may give any two opposite corners. The
// block builders rely on the low end being in v[0..2] and the high end in v[3..5].
static bool orderBox(float* v) {
    for (int a = 0; a < 3; a++) {
        if (v[a] > v[a + 3]) {
            float t = v[a];
            v[a] = v[a + 3];
            v[a + 3] = t;
        }
        if (v[a + 3] - v[a] < 0.01f) {
            sourceError("the box is flat: each side must be at least 0.01 long");
            return false;
        }
    }
    return true;
}

// v is x0 y0 z0 x1 y1 z1 in world units, already put in order. When newBlock refuses, the error is
// reported there and nothing is written.
static void addBoxBlock(const float* v, int side, int top) {
    LevelBlock* b = newBlock();
    if (!b) return;
    float lo[4] = {v[1], v[1], v[1], v[1]}, hi[4] = {v[4], v[4], v[4], v[4]};
    setColumns(*b, v[0], v[2], v[3], v[5], lo, hi);
    mapTextures(*b, side, top);
}

// Which corners of the ring (x0z0, x0z1, x1z1, x1z0) lie on the high side.
static bool directionCorners(const char* dir, bool high[4], float run[2], const float* v) {
    // For "+x" the high corners are 2 and 3, the two that setColumns places at x1. axis is an
    // index into the box, 0 for x and 2 for z, and axis + 3 is its far end.
    static const struct {
        const char* name;
        bool high[4];
        int axis;
    } dirs[4] = {{"+x", {false, false, true, true}, 0},
                 {"-x", {true, true, false, false}, 0},
                 {"+z", {false, true, true, false}, 2},
                 {"-z", {true, false, false, true}, 2}};
    for (const auto& d : dirs)
        if (strcmp(dir, d.name) == 0) {
            for (int i = 0; i < 4; i++) high[i] = d.high[i];
            // run[0] is the length along the climb in world units; run[1] carries the axis index
            // as a float, which addStairs casts back.
            run[0] = v[d.axis + 3] - v[d.axis];
            run[1] = float(d.axis);
            return true;
        }
    sourceError("\"%s\" is not a direction: use +x, -x, +z or -z", dir);
    return false;
}

static void addSlope(const float* v, const char* dir, int texture, int top, bool limitSlope) {
    bool high[4];
    float run[2];
    if (!directionCorners(dir, high, run, v)) return;
    float rise = v[4] - v[1];
    // The angle in degrees. A box 4 long that rises 3 gives 36.9 and passes; one that rises 5
    // gives 51.3 and is refused as a ramp. orderBox has made the run at least 0.01, so the
    // division is by a positive number.
    float degrees = atanf(rise / run[0]) * 57.29578f;
    if (limitSlope && degrees >= maxRampDegrees) {
        sourceError("the ramp rises %.1f degrees, too steep to walk (below %.0f); use a wedge for a steep slope",
                    degrees, maxRampDegrees);
        return;
    }
    LevelBlock* b = newBlock();
    if (!b) return;
    float bottom[4], topY[4];
    for (int i = 0; i < 4; i++) {
        // The footing gives the low end a side face 0.5 high. Without it top and bottom would meet
        // there, and checkBlocks would refuse the face for having no area. With y from 0 to 2 the
        // columns run from -0.5 to 0 at the low end and to 2 at the high end.
        bottom[i] = v[1] - rampFooting;
        topY[i] = high[i] ? v[4] : v[1];
    }
    setColumns(*b, v[0], v[2], v[3], v[5], bottom, topY);
    mapTextures(*b, texture, top);
}

// Builds a stair as separate boxes, each standing on the base and reaching up to its own tread, so
// there are no gaps underneath. Every step uses up one block of the level's limit.
static void addStairs(const float* v, const char* dir, const char* stepsWord, int texture, int top) {
    bool high[4];
    float run[2];
    if (!directionCorners(dir, high, run, v)) return;
    int steps = atoi(stepsWord);
    // atoi gives 0 for a word that is no number, which this range refuses too.
    if (steps < 1 || steps > 40) {
        sourceError("a stair has 1 to 40 steps, not \"%s\"", stepsWord);
        return;
    }
    float riser = (v[4] - v[1]) / steps;
    // The small slack absorbs rounding: 1.5 over 5 steps is 0.3 and must pass, while 1.5 over 4
    // steps is 0.375 and fails.
    if (riser > maxRiser + 0.0001f) {
        sourceError("each step rises %.2f, more than the %.2f a player can step up; use more steps", riser, maxRiser);
        return;
    }
    int axis = int(run[1]);
    bool rising = dir[0] == '+';
    for (int s = 0; s < steps; s++) {
        float box[6] = {v[0], v[1], v[2], v[3], v[1] + riser * (s + 1), v[5]};
        float a = v[axis], len = run[0] / steps;
        // Step 0 is the lowest, so it starts at the end the stair climbs from. With x from 0 to 4
        // and 4 steps, step 0 covers 0..1 for "+x" but 3..4 for "-x".
        float from = rising ? a + len * s : v[axis + 3] - len * (s + 1);
        box[axis] = from;
        box[axis + 3] = from + len;
        addBoxBlock(box, texture, top);
    }
}

// Takes the eight corners exactly as given, in the order setColumns uses: bottom ring, then the
// same columns on top. Nothing is sorted here; a wrong order shows up later in checkBlocks.
static void addHull(const float* v, int texture) {
    LevelBlock* b = newBlock();
    if (!b) return;
    for (int c = 0; c < 8; c++)
        b->corner[c] = {v[c * 3] * fileUnitsPerWorld, v[c * 3 + 1] * fileUnitsPerWorld, v[c * 3 + 2] * fileUnitsPerWorld};
    mapTextures(*b, texture, -1);
}

// ---- points -------------------------------------------------------------

static LevelPoint* newPoint() {
    if (parse.pointCount >= maxSourcePoints) {
        sourceError("too many points");
        return nullptr;
    }
    parse.out->pointLine[parse.pointCount] = parse.line;
    // As with blocks, points past the level's limit share the last slot while the count runs on
    // for the error message.
    LevelPoint* p = &parse.out->level.point[parse.pointCount < maxLevelPoints ? parse.pointCount : maxLevelPoints - 1];
    memset(p, 0, sizeof *p);
    parse.pointCount++;
    return p;
}

// v holds x, y, z in world units and the yaw in degrees, which is stored in radians: 90 becomes
// 1.5708. What param1, param2 and label mean depends on kind, and the parameters must fit a signed
// byte.
static void placePoint(LevelPoint* p, const float* v, int kind, int param1, int param2, int label) {
    p->x = v[0] * fileUnitsPerWorld;
    p->y = v[1] * fileUnitsPerWorld;
    p->z = v[2] * fileUnitsPerWorld;
    p->angle = v[3] * 0.017453292f;
    p->kind = int8_t(kind);
    p->param1 = int8_t(param1);
    p->param2 = int8_t(param2);
    p->label = uint8_t(label);
}

// ---- lines --------------------------------------------------------------

static char* restOfLine(char* line, const char* keyword) {
    // Needs the untouched line, not the copy strtok has cut up. keyword is the line's first word,
    // so the first hit is the keyword itself.
    char* p = strstr(line, keyword) + strlen(keyword);
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

// The counts include the keyword, so "night 1" has 2.
static bool expect(int have, int want, const char* usage) {
    if (have == want) return true;
    sourceError("expected: %s", usage);
    return false;
}

static void parseLine(char* line) {
    // strtok writes terminators into the text it splits, while the title, subtitle, briefing and
    // name lines still need their blanks.
    char copy[512];
    snprintf(copy, sizeof copy, "%s", line);
    char* words[40];
    int n = 0;
    for (char* w = strtok(copy, " \t\r\n"); w && n < 40; w = strtok(nullptr, " \t\r\n")) words[n++] = w;
    // A # starts a comment only at the beginning of the first word. After other words it counts as
    // a further word and upsets the word count.
    if (n == 0 || words[0][0] == '#') return;
    const char* key = words[0];
    float v[24];
    if (strcmp(key, "title") == 0 || strcmp(key, "subtitle") == 0 || strcmp(key, "briefing") == 0) {
        char* text = restOfLine(line, key);
        text[strcspn(text, "\r\n")] = 0;
        MissionSource& o = *parse.out;
        if (key[0] == 't') {
            snprintf(o.title, sizeof o.title, "%s", text);
            o.titleLine = parse.line;
        }
        else if (key[0] == 's') snprintf(o.subtitle, sizeof o.subtitle, "%s", text);
        else {
            // Each briefing line is appended after a line break, and the first one without. Text
            // beyond the buffer is cut off.
            size_t used = strlen(o.text);
            snprintf(o.text + used, sizeof o.text - used, "%s%s", used ? "\n" : "", text);
        }
    } else if (strcmp(key, "name") == 0) {
        // The short name of the mission list, the label of the menu row.
        char* text = restOfLine(line, key);
        text[strcspn(text, "\r\n")] = 0;
        for (size_t k = strlen(text); k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t'); k--) text[k - 1] = 0;
        if (!text[0]) {
            sourceError("expected: name <short name for the mission list>");
            return;
        }
        if (strlen(text) > 31 || strpbrk(text, "\t#")) {
            sourceError("the name is at most 31 characters without a tab or #, not \"%s\"", text);
            return;
        }
        snprintf(parse.out->shortName, sizeof parse.out->shortName, "%s", text);
    } else if (strcmp(key, "night") == 0) {
        if (!expect(n, 2, "night <0|1>")) return;
        if (strcmp(words[1], "0") != 0 && strcmp(words[1], "1") != 0) {
            sourceError("night is 0 (no tint) or 1 (a dark layer over the view), not \"%s\"", words[1]);
            return;
        }
        parse.out->nightTint = words[1][0];
    } else if (strcmp(key, "sky") == 0) {
        if (!expect(n, 2, "sky <0..5>")) return;
        int sky = atoi(words[1]);
        // Checking the word itself is needed because atoi would turn "abc" into a valid 0. The
        // length test also refuses "05".
        if (strlen(words[1]) != 1 || !isdigit(words[1][0]) || sky > 5) {
            sourceError("the sky is a number from 0 (none) to 5, not \"%s\"", words[1]);
            return;
        }
        parse.out->level.sky = sky;
        parse.skySet = true;
    } else if (strcmp(key, "texture") == 0) {
        if (!expect(n, 3, "texture <name> <file>")) return;
        if (parse.textureCount >= maxLevelTextures) {
            sourceError("a mission has at most %d textures", maxLevelTextures);
            return;
        }
        // 30 characters and a terminator fill the 31 bytes that writeBlockFile copies for each
        // name.
        if (strlen(words[2]) > 30 || strlen(words[1]) > 30 || strchr(words[2], '/') || words[2][0] == '.') {
            sourceError("a texture file is a plain name of at most 30 characters, not \"%s\"", words[2]);
            return;
        }
        SourceTexture& t = parse.texture[parse.textureCount];
        snprintf(t.name, sizeof t.name, "%s", words[1]);
        snprintf(parse.out->level.textureName[parse.textureCount], textureNameBytes, "%s", words[2]);
        parse.textureCount++;
    } else if (strcmp(key, "team") == 0) {
        if (!expect(n, 4, "team <name> <RED|BLUE> <character row>")) return;
        int side = strcmp(words[2], "RED") == 0 ? 0 : strcmp(words[2], "BLUE") == 0 ? 1 : -1;
        int character = atoi(words[3]);
        if (side < 0) {
            sourceError("a team is RED or BLUE, not \"%s\"", words[2]);
            return;
        }
        // The digit test keeps a word such as "abc" from passing as row 0.
        if (character < 0 || character >= characterRows || !isdigit(words[3][0])) {
            sourceError("no character row \"%s\" (0..%d)", words[3], characterRows - 1);
            return;
        }
        if (parse.teamCount >= 64) {
            sourceError("too many teams");
            return;
        }
        SourceTeam& t = parse.team[parse.teamCount++];
        snprintf(t.name, sizeof t.name, "%s", words[1]);
        t.team = side;
        t.character = character;
        t.label = parse.teamCount;  // labels 1.. so that seats (label 0) never match
        // The team itself becomes a point of kind 4 at the origin, carrying character row, side
        // and label. It therefore counts toward the level's point limit.
        LevelPoint* p = newPoint();
        float at[4] = {0, 0, 0, 0};
        if (p) placePoint(p, at, 4, character, side, t.label);
    } else if (strcmp(key, "box") == 0) {
        if (n != 8 && n != 9) {
            sourceError("expected: box <x0> <y0> <z0> <x1> <y1> <z1> <texture> [<top texture>]");
            return;
        }
        if (!readNumbers(words + 1, 6, v) || !orderBox(v)) return;
        // Both names are looked up before either result is tested, so two unknown textures are
        // reported in one run.
        int side = findTexture(words[7]), top = n == 9 ? findTexture(words[8]) : side;
        if (side >= 0 && top >= 0) addBoxBlock(v, side, top);
    } else if (strcmp(key, "ramp") == 0 || strcmp(key, "wedge") == 0) {
        if (n != 9 && n != 10) {
            sourceError("expected: %s <x0> <y0> <z0> <x1> <y1> <z1> <+x|-x|+z|-z> <texture> [<top texture>]", key);
            return;
        }
        if (!readNumbers(words + 1, 6, v) || !orderBox(v)) return;
        int side = findTexture(words[8]), top = n == 10 ? findTexture(words[9]) : side;
        // The first letter tells the two apart: "ramp" is held to the walkable slope, "wedge" is
        // not.
        if (side >= 0 && top >= 0) addSlope(v, words[7], side, top, key[0] == 'r');
    } else if (strcmp(key, "stairs") == 0) {
        if (n != 10 && n != 11) {
            sourceError("expected: stairs <x0> <y0> <z0> <x1> <y1> <z1> <+x|-x|+z|-z> <steps> <texture> [<top texture>]");
            return;
        }
        if (!readNumbers(words + 1, 6, v) || !orderBox(v)) return;
        int side = findTexture(words[9]), top = n == 11 ? findTexture(words[10]) : side;
        if (side >= 0 && top >= 0) addStairs(v, words[7], words[8], side, top);
    } else if (strcmp(key, "hull") == 0) {
        if (!expect(n, 26, "hull <24 numbers: x y z of corners 0..7> <texture>")) return;
        if (!readNumbers(words + 1, 24, v)) return;
        int t = findTexture(words[25]);
        if (t >= 0) addHull(v, t);
    } else if (strcmp(key, "seat") == 0 || strcmp(key, "guard") == 0) {
        if (!expect(n, 6, "seat <team> <x> <y> <z> <yaw degrees>")) return;
        int t = findTeam(words[1]);
        if (t < 0 || !readNumbers(words + 2, 4, v)) return;
        // Guards count toward the limit on humans, but only seats count toward the balance between
        // RED and BLUE.
        parse.humanCount++;
        if (key[0] == 's') parse.seatCount[parse.team[t].team]++;
        LevelPoint* p = newPoint();
        // A guard carries a label, which keeps it out of the seats players take.
        if (p) placePoint(p, v, 1, parse.team[t].label, -1, key[0] == 's' ? 0 : 200);
    } else if (strcmp(key, "weapon") == 0) {
        if (!expect(n, 7, "weapon <name> <rounds> <x> <y> <z> <yaw degrees>")) return;
        int row = -1;
        for (int i = 0; i < 23; i++)
            if (sameName(words[1], weaponNames[i])) row = i;
        if (row < 0) {
            sourceError("no weapon is called \"%s\"", words[1]);
            return;
        }
        if (row == 0 || row == 15) {
            sourceError("\"%s\" cannot lie on the floor", words[1]);
            return;
        }
        int rounds = atoi(words[2]);
        // Rounds have to fit one byte. The digit test refuses words that atoi would read as 0.
        if (!isdigit(words[2][0]) || rounds < 0 || rounds > 255) {
            sourceError("rounds are 0..255, not \"%s\"", words[2]);
            return;
        }
        if (!readNumbers(words + 3, 4, v)) return;
        parse.weaponCount++;
        LevelPoint* p = newPoint();
        // param2 is a signed byte, so 200 rounds are held as -56; writePointFile puts the same
        // bits back as the byte 200.
        if (p) placePoint(p, v, 2, row, int8_t(uint8_t(rounds)), 0);
    } else if (strcmp(key, "article") == 0) {
        if (n != 6 && n != 7) {
            sourceError("expected: article <type> <x> <y> <z> <yaw degrees> [drop|place]");
            return;
        }
        int type = -1;
        for (int i = 0; i < 12; i++)
            if (strcmp(words[1], articleNames[i]) == 0) type = i;
        if (type < 0) {
            sourceError("no article type is called \"%s\"", words[1]);
            return;
        }
        if (!readNumbers(words + 2, 4, v)) return;
        // Without a sixth argument the article is dropped. The flag goes into param2, 1 for drop
        // and 0 for place.
        int drop = 1;
        if (n == 7) {
            if (strcmp(words[6], "drop") != 0 && strcmp(words[6], "place") != 0) {
                sourceError("an article is dropped (drop) or placed exactly (place), not \"%s\"", words[6]);
                return;
            }
            drop = words[6][0] == 'd';
        }
        parse.articleCount++;
        LevelPoint* p = newPoint();
        if (p) placePoint(p, v, 5, type, drop, 0);
    } else {
        sourceError("unknown line \"%s\"", key);
    }
}

// ---- checks over the whole mission --------------------------------------

static void checkBlocks() {
    Level& level = parse.out->level;
    for (int i = 0; i < level.blockCount; i++) {
        const LevelBlock& b = level.block[i];
        // The average of the corners stands for the inside of the block. It and the face centres
        // are both in file units here.
        Vec3 middle = {0, 0, 0};
        for (int c = 0; c < 8; c++) middle = add3(middle, b.corner[c]);
        middle = scale3(middle, 0.125f);
        for (int f = 0; f < 6; f++) {
            Vec3 n = blockFaceNormal(b, f);
            if (length3(n) < 0.5f) {
                errorAt(parse.out->blockLine[i], "face %d of the block has no area", f);
                continue;
            }
            // An outward normal points away from the middle, so this product must be negative. The
            // loop stops at the first inward face, so a hull wound backwards gives one message and
            // not six.
            if (dot3(n, sub3(middle, blockFaceCentre(b, f))) >= 0) {
                errorAt(parse.out->blockLine[i], "face %d of the block points inward: its corners run the wrong way round", f);
                break;
            }
        }
    }
}

// Checks seats and guards alike, both being points of kind 1. It needs level.pointCount set and
// prepareLevel done, since pointInLevel works on the derived data.
static void checkSeats() {
    Level& level = parse.out->level;
    for (int i = 0; i < level.pointCount; i++) {
        const LevelPoint& p = level.point[i];
        if (p.kind != 1) continue;
        int line = parse.out->pointLine[i];
        // Back to world units, which pointInLevel expects.
        Vec3 feet = {p.x * 0.1f, p.y * 0.1f, p.z * 0.1f};
        // The game lifts a new human 0.01 and feels for the floor 0.05 below its
        // feet, at four points round it; eight points a little further out cover
        // the small random turn and shift it is given.
        bool stands = pointInLevel(level, {feet.x, feet.y - 0.04f, feet.z});
        for (int k = 0; k < 8 && stands; k++) {
            // Steps of 45 degrees starting from the yaw, on a circle of radius 0.075. The loop
            // ends at the first point without floor.
            float a = p.angle + 0.7853982f * k;
            stands = pointInLevel(level, {feet.x + 0.075f * sinf(a), feet.y - 0.04f, feet.z + 0.075f * cosf(a)});
        }
        if (!stands) {
            errorAt(line, "the seat cannot stand: there is no floor right under (%.2f, %.2f, %.2f)", feet.x, feet.y, feet.z);
            continue;
        }
        static const float bodyHeights[3] = {0.3f, 1.0f, 1.9f};
        for (float h : bodyHeights)
            if (pointInLevel(level, {feet.x, feet.y + h, feet.z})) {
                errorAt(line, "the seat is inside a block %.1f above its feet", h);
                break;
            }
    }
}

// Tests every pair of seats on opposite sides, leaving out guards by their label. It only prints a
// warning and leaves errorCount alone, so the mission still compiles.
static void warnWhenSeatsSeeEachOther() {
    Level& level = parse.out->level;
    for (int i = 0; i < level.pointCount; i++)
        for (int j = i + 1; j < level.pointCount; j++) {
            const LevelPoint &a = level.point[i], &b = level.point[j];
            if (a.kind != 1 || b.kind != 1 || a.label || b.label) continue;
            int ta = -1, tb = -1;
            // param1 holds a team label, which has to be turned into a side first: two different
            // teams may both be RED and are then not enemies.
            for (int t = 0; t < parse.teamCount; t++) {
                if (parse.team[t].label == a.param1) ta = parse.team[t].team;
                if (parse.team[t].label == b.param1) tb = parse.team[t].team;
            }
            if (ta == tb) continue;
            // The line of sight runs 1.9 above the feet at both ends. checkSeats has already shown
            // that height to be free of blocks; otherwise an end inside a block would count as a
            // blocked view.
            Vec3 ea = {a.x * 0.1f, a.y * 0.1f + 1.9f, a.z * 0.1f}, eb = {b.x * 0.1f, b.y * 0.1f + 1.9f, b.z * 0.1f};
            if (!segmentHitsLevel(level, ea, eb))
                fprintf(stderr, "%s:%d: warning: this seat can see the enemy seat on line %d\n", parse.path,
                        parse.out->pointLine[i], parse.out->pointLine[j]);
        }
}

static bool textureExists(const char* dir, const char* name) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

bool compileMapSource(const char* path, const char* textureDir, MissionSource& out) {
    // Later steps rely on the zeros: unset titles are empty strings, nightTint is 0 until a night
    // line sets it, and errorCount starts from nothing.
    memset(&out, 0, sizeof out);
    memset(&parse, 0, sizeof parse);
    parse.path = path;
    parse.out = &out;
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "%s: cannot open the map source\n", path);
        out.errorCount = 1;
        return false;
    }
    char line[512];
    int textureLine[maxLevelTextures] = {};
    while (fgets(line, sizeof line, f)) {
        parse.line++;
        // No line break means the line did not fit the buffer, unless the file ends there, since
        // the last line may lack one.
        if (!strchr(line, '\n') && !feof(f)) {
            sourceError("the line is longer than %d characters", int(sizeof line) - 2);
            int c;
            // The rest of the long line is read away, or it would be parsed as lines of its own
            // and every later line number would be off.
            while ((c = fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        int before = parse.textureCount;
        parseLine(line);
        // One line adds at most one texture, so a grown count means this line declared the one at
        // index before.
        if (parse.textureCount > before) textureLine[before] = parse.line;
    }
    fclose(f);
    int endLine = parse.line;
    Level& level = out.level;
    // A null textureDir skips the search for the files.
    for (int t = 0; t < parse.textureCount; t++)
        if (textureDir && !textureExists(textureDir, level.textureName[t]))
            errorAt(textureLine[t], "the texture file \"%s\" is not in %s", level.textureName[t], textureDir);
    // Index maxLevelBlocks is the first block too many, so the message points at the line where
    // the limit was crossed.
    if (parse.blockCount > maxLevelBlocks)
        errorAt(out.blockLine[maxLevelBlocks], "the mission has %d blocks; at most %d are loaded", parse.blockCount, maxLevelBlocks);
    if (parse.pointCount > maxLevelPoints)
        errorAt(out.pointLine[maxLevelPoints], "the mission has %d points; at most %d are loaded", parse.pointCount, maxLevelPoints);
    if (parse.humanCount > maxSeatsPerMission)
        errorAt(endLine, "the mission has %d humans; at most %d can play", parse.humanCount, maxSeatsPerMission);
    if (parse.seatCount[0] != parse.seatCount[1])
        errorAt(endLine, "RED has %d seats and BLUE %d; both teams need as many", parse.seatCount[0], parse.seatCount[1]);
    // No seats at all would pass the balance test above, as 0 equals 0.
    if (parse.seatCount[0] == 0 && parse.seatCount[1] == 0) errorAt(endLine, "the mission has no seats");
    if (parse.weaponCount > 50) errorAt(endLine, "the mission has %d weapons; at most 50 lie in a level", parse.weaponCount);
    if (parse.articleCount > 16) errorAt(endLine, "the mission has %d articles; at most 16 fit", parse.articleCount);
    if (!parse.skySet) errorAt(endLine, "the mission names no sky (sky 0..5)");
    if (!out.title[0]) errorAt(endLine, "the mission has no title line");
    if (!out.nightTint) out.nightTint = '0';
    // The counts must be in the level before prepareLevel and the checks, which loop over them,
    // and must be cut to the arrays' size.
    level.blockCount = parse.blockCount < maxLevelBlocks ? parse.blockCount : maxLevelBlocks;
    level.pointCount = parse.pointCount < maxLevelPoints ? parse.pointCount : maxLevelPoints;
    prepareLevel(level);
    checkBlocks();
    // Seats are tested only against a mission free of errors so far; a missing or misshapen block
    // would bring false complaints about floors.
    if (out.errorCount == 0) checkSeats();
    if (out.errorCount == 0) warnWhenSeatsSeeEachOther();
    return out.errorCount == 0;
}
