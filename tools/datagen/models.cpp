#include "tools/datagen/models.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "common/units.h"
#include "tools/datagen/mesh_files.h"
#include "tools/datagen/skin_layout.h"

// Body models are in model units: the game draws them at 0.9 scale with the feet
// at y 0 and the character looking along -z, so its right hand is at -x.
static Mesh mesh;

static bool saveMesh(const char* dataDir, const char* file, const char* name) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", dataDir, file);
    if (writeMeshX(path, mesh, name)) return true;
    fprintf(stderr, "datagen: cannot write %s\n", path);
    return false;
}

// ---- upper bodies -------------------------------------------------------

enum class Headgear { Helmet, Bare, Cap, LongHair, Beret, Hood };

struct UpperBodyStyle {
    const char* file;
    float shoulderHalf;  // half the width at the shoulders
    float chestDepth;
    Headgear head;
    bool vest, pack;
};

static const UpperBodyStyle upperBodies[] = {
    {"model/up0.x", 0.24f, 0.15f, Headgear::Helmet, true, false},
    {"model/up1.x", 0.22f, 0.13f, Headgear::Bare, false, false},
    {"model/up2.x", 0.23f, 0.14f, Headgear::Cap, false, false},
    {"model/up3.x", 0.20f, 0.13f, Headgear::LongHair, false, false},
    {"model/up4.x", 0.25f, 0.16f, Headgear::Beret, true, true},
    {"model/up5.x", 0.26f, 0.17f, Headgear::Hood, true, false},
};

// The head: a skin-coloured block with the face painted on its front, then
// the headgear of the style round its top. Details smaller than a few pixels
// at fighting distance (nose, ears) are painted, not modelled: every small
// face costs the rasteriser as much as a large one.
static void addHead(Headgear head) {
    addBoxFront(mesh, {-0.105f, 1.88f, -0.115f}, {0.105f, 2.22f, 0.10f}, skinHand, skinFace);
    switch (head) {
    case Headgear::Helmet: {
        // A rounded steel helmet over the ears, its rim standing off the head.
        Vec3 dome[8];
        for (int i = 0; i < 8; i++) {
            bool top = i & 2;
            float hx = top ? 0.10f : 0.145f, zFront = top ? -0.10f : -0.155f, zBack = top ? 0.09f : 0.145f;
            dome[i] = {(i & 1) ? hx : -hx, top ? 2.33f : 2.13f, (i & 4) ? zBack : zFront};
        }
        UvRect shell[6] = {skinHelmet, skinHelmet, skinHelmet, skinHelmet, skinHelmet, skinHelmet};
        addHexahedron(mesh, dome, shell);
        addBox(mesh, {-0.16f, 2.10f, -0.17f}, {0.16f, 2.14f, 0.16f}, skinHelmet);
        break;
    }
    case Headgear::Cap:
        addBox(mesh, {-0.115f, 2.18f, -0.125f}, {0.115f, 2.30f, 0.11f}, skinHair);
        addBox(mesh, {-0.10f, 2.18f, -0.25f}, {0.10f, 2.21f, -0.125f}, skinHair);  // the peak
        break;
    case Headgear::LongHair:
        addBox(mesh, {-0.125f, 1.80f, 0.02f}, {0.125f, 2.26f, 0.13f}, skinHair);
        addBox(mesh, {-0.12f, 2.18f, -0.13f}, {0.12f, 2.27f, 0.02f}, skinHair);
        addBox(mesh, {-0.125f, 1.96f, -0.09f}, {-0.105f, 2.20f, 0.02f}, skinHair);
        addBox(mesh, {0.105f, 1.96f, -0.09f}, {0.125f, 2.20f, 0.02f}, skinHair);
        break;
    case Headgear::Beret:
        addBox(mesh, {-0.12f, 2.20f, -0.11f}, {0.14f, 2.29f, 0.12f}, skinBand);
        break;
    case Headgear::Hood:
        addBox(mesh, {-0.135f, 1.86f, -0.02f}, {0.135f, 2.30f, 0.14f}, skinHair);
        addBox(mesh, {-0.135f, 2.22f, -0.14f}, {0.135f, 2.30f, -0.02f}, skinHair);
        addBox(mesh, {-0.135f, 1.92f, -0.12f}, {-0.105f, 2.22f, -0.02f}, skinHair);
        addBox(mesh, {0.105f, 1.92f, -0.12f}, {0.135f, 2.22f, -0.02f}, skinHair);
        break;
    case Headgear::Bare:
        addBox(mesh, {-0.11f, 2.20f, -0.12f}, {0.11f, 2.26f, 0.11f}, skinHair);
        addBox(mesh, {-0.11f, 2.02f, 0.02f}, {0.11f, 2.22f, 0.11f}, skinHair);
        break;
    }
}

static void buildUpperBody(const UpperBodyStyle& s) {
    resetMesh(mesh, "skin");
    float w = s.shoulderHalf, d = s.chestDepth;
    addBox(mesh, {-w + 0.04f, 1.00f, -d + 0.01f}, {w - 0.04f, 1.11f, d - 0.01f}, skinBelt);
    // The chest is broad at the shoulders and narrows to the waist.
    Vec3 torso[8];
    for (int i = 0; i < 8; i++) {
        bool top = i & 2;
        float hw = top ? w : w - 0.06f, hd = top ? d : d - 0.03f;
        torso[i] = {(i & 1) ? hw : -hw, top ? 1.74f : 1.10f, (i & 4) ? hd : -hd};
    }
    UvRect torsoFaces[6] = {skinSleeve, skinSleeve, skinBelt, skinSleeve, skinChest, skinBack};
    addHexahedron(mesh, torso, torsoFaces);
    // Sloping shoulders up to the neck, so the outline is not a box.
    Vec3 yoke[8];
    for (int i = 0; i < 8; i++) {
        bool top = i & 2;
        float hw = top ? 0.10f : w, hd = top ? d - 0.04f : d;
        yoke[i] = {(i & 1) ? hw : -hw, top ? 1.82f : 1.74f, (i & 4) ? hd : -hd};
    }
    UvRect yokeFaces[6] = {skinSleeve, skinSleeve, skinSleeve, skinSleeve, skinSleeve, skinSleeve};
    addHexahedron(mesh, yoke, yokeFaces);
    // Shoulder caps carry the team colour so the side shows from afar.
    addBox(mesh, {-w - 0.04f, 1.63f, -0.10f}, {-w + 0.07f, 1.79f, 0.10f}, skinBand);
    addBox(mesh, {w - 0.07f, 1.63f, -0.10f}, {w + 0.04f, 1.79f, 0.10f}, skinBand);
    if (s.vest) {
        // Load-bearing vest: a row of magazine pouches in front and straps up
        // to the shoulders, front and back.
        addBox(mesh, {-w + 0.05f, 1.20f, -d - 0.035f}, {w - 0.05f, 1.36f, -d + 0.01f}, skinBelt);
        addBox(mesh, {-0.13f, 1.36f, -d - 0.05f}, {0.125f, 1.46f, -d - 0.01f}, skinBelt);
        for (float x : {-w + 0.05f, w - 0.11f}) {
            addBox(mesh, {x, 1.36f, -d - 0.025f}, {x + 0.06f, 1.80f, -d + 0.01f}, skinBelt);
            addBox(mesh, {x, 1.30f, d - 0.01f}, {x + 0.06f, 1.80f, d + 0.025f}, skinBelt);
        }
    }
    if (s.pack) addBox(mesh, {-0.16f, 1.22f, d + 0.02f}, {0.16f, 1.70f, d + 0.16f}, skinBelt);
    addBox(mesh, {-0.055f, 1.80f, -0.06f}, {0.055f, 1.90f, 0.05f}, skinHand);  // neck
    addHead(s.head);
}

// ---- legs ---------------------------------------------------------------

// One pose of both legs: hip swing (positive forward) and knee bend, radians.
struct LegPose {
    float hipLeft, kneeLeft, hipRight, kneeRight;
};

static void addLeg(float side, float hip, float knee) {
    Vec3 hipJoint = {side, 1.04f, 0.0f};
    Vec3 kneeJoint = add3(hipJoint, Vec3{0, -0.48f * cosf(hip), -0.48f * sinf(hip)});
    float shin = hip - knee;
    Vec3 shinDir = {0, -cosf(shin), -sinf(shin)};
    Vec3 ankle = add3(kneeJoint, scale3(shinDir, 0.46f));
    // The thigh is thick at the hip.
    addBeam(mesh, hipJoint, kneeJoint, 0.17f, 0.19f, skinTrousers);
    addBeam(mesh, kneeJoint, ankle, 0.14f, 0.15f, skinTrousers);
    // Boot: a shaft up the shin and the foot, its toe ahead of the ankle.
    addBeam(mesh, add3(ankle, scale3(shinDir, -0.16f)), ankle, 0.155f, 0.165f, skinBoot);
    Vec3 footForward = {0, sinf(shin), -cosf(shin)};
    Vec3 sole = add3(ankle, scale3(shinDir, 0.03f));
    addBeam(mesh, add3(sole, scale3(footForward, -0.08f)), add3(sole, scale3(footForward, 0.21f)), 0.15f, 0.13f,
            skinBoot);
}

static void buildLegs(LegPose p) {
    resetMesh(mesh, "skin");
    addBox(mesh, {-0.20f, 0.95f, -0.12f}, {0.20f, 1.12f, 0.12f}, skinTrousers);
    addLeg(0.105f, p.hipLeft, p.kneeLeft);
    addLeg(-0.105f, p.hipRight, p.kneeRight);
}

// ---- arms ---------------------------------------------------------------

// The arm models hang from the point between the shoulders.
static void addArm(float side, Vec3 hand) {
    Vec3 shoulder = {side, -0.02f, 0.0f};
    Vec3 elbow = add3(shoulder, scale3(sub3(hand, shoulder), 0.5f));
    elbow.y -= 0.12f;
    elbow.x += side > 0 ? 0.06f : -0.06f;
    addBeam(mesh, shoulder, elbow, 0.125f, 0.125f, skinSleeve);
    addBeam(mesh, elbow, hand, 0.105f, 0.105f, skinSleeve);
    Vec3 dir = sub3(hand, elbow);
    normalize3(dir);
    // The hand closing round the grip.
    addBeam(mesh, sub3(hand, scale3(dir, 0.01f)), add3(hand, scale3(dir, 0.09f)), 0.085f, 0.075f, skinHand);
}

static void buildArms(Vec3 rightHand, Vec3 leftHand) {
    resetMesh(mesh, "skin");
    addArm(-0.23f, rightHand);
    addArm(0.23f, leftHand);
}

// ---- weapons ------------------------------------------------------------

enum class GunKind { Pistol, SilencedPistol, Smg, Silenced, Rifle, Sniper, Machinegun, Shotgun, Bullpup };

struct GunModel {
    const char* file;
    const char* texture;
    GunKind kind;
    int handY, handZ, muzzleY, muzzleZ, scale;  // the weapon table's offsets and drawing scale
};

static const GunModel guns[] = {
    {"model/weapon/psg1.x", "psg1.bmp", GunKind::Sniper, 8, 44, 13, 108, 80},
    {"model/weapon/mp5.x", "mp5.bmp", GunKind::Smg, 9, 35, 15, 68, 75},
    {"model/weapon/m92f.x", "m92f.bmp", GunKind::Pistol, 7, 57, 15, 73, 70},
    {"model/weapon/mac10.x", "mac10.bmp", GunKind::Smg, 4, 54, 15, 73, 55},
    {"model/weapon/p90.x", "p90.bmp", GunKind::Bullpup, 10, 30, 12, 59, 65},
    {"model/weapon/glock18.x", "glock18.bmp", GunKind::Pistol, 8, 56, 13, 70, 50},
    {"model/weapon/de.x", "de.bmp", GunKind::Pistol, 11, 59, 14, 75, 110},
    {"model/weapon/aug.x", "aug.bmp", GunKind::Bullpup, 10, 37, 12, 77, 78},
    {"model/weapon/ak47.x", "ak47.bmp", GunKind::Rifle, 11, 39, 9, 86, 60},
    {"model/weapon/mp5sd.x", "mp5sd.bmp", GunKind::Silenced, 8, 35, 12, 84, 75},
    {"model/weapon/m249.x", "m249.bmp", GunKind::Machinegun, 12, 44, 13, 102, 75},
    {"model/weapon/m4.x", "m4.bmp", GunKind::Rifle, 6, 37, 13, 91, 68},
    {"model/weapon/ump.x", "ump.bmp", GunKind::Smg, 6, 28, 13, 64, 60},
    {"model/weapon/cg.x", "cg.bmp", GunKind::Pistol, 7, 61, 14, 74, 68},
    {"model/weapon/m1.x", "m1.bmp", GunKind::Shotgun, 7, 45, 11, 94, 77},
    {"model/weapon/famas.x", "famas.bmp", GunKind::Bullpup, 10, 32, 12, 70, 80},
    {"model/weapon/mk23.x", "mk23.bmp", GunKind::Pistol, 11, 60, 15, 74, 50},
    {"model/weapon/mk23sd.x", "mk23.bmp", GunKind::SilencedPistol, 11, 60, 15, 96, 50},
};

// Gun pieces are laid out in world units round the hand and then divided by the
// drawing scale, so every gun has its true size and its muzzle where the
// weapon table puts the muzzle.
static void buildGun(const GunModel& g) {
    resetMesh(mesh, g.texture);
    float front = (g.muzzleZ - g.handZ) * 0.01f;  // muzzle ahead of the hand
    float bore = (g.muzzleY - g.handY) * 0.01f;   // muzzle above the hand
    if (front < 0.08f) front = 0.08f;
    UvRect same[6] = {gunGrip, gunGrip, gunGrip, gunGrip, gunGrip, gunGrip};
    switch (g.kind) {
    case GunKind::Pistol:
    case GunKind::SilencedPistol: {
        bool silenced = g.kind == GunKind::SilencedPistol;
        float slideEnd = silenced ? front - 0.20f : front;
        if (slideEnd < 0.12f) slideEnd = 0.12f;
        addBox(mesh, {-0.018f, bore - 0.035f, -slideEnd}, {0.018f, bore + 0.02f, 0.06f}, gunMetal);
        addBox(mesh, {-0.016f, bore - 0.06f, -slideEnd + 0.02f}, {0.016f, bore - 0.035f, 0.04f}, gunDetail);
        Vec3 c[8];
        for (int i = 0; i < 8; i++)  // the grip leans back
            c[i] = {(i & 1) ? 0.017f : -0.017f, (i & 2) ? bore - 0.05f : -0.11f,
                    ((i & 4) ? 0.055f : 0.0f) + ((i & 2) ? 0.0f : 0.03f)};
        addHexahedron(mesh, c, same);
        addBox(mesh, {-0.006f, -0.02f, -0.05f}, {0.006f, -0.01f, 0.0f}, gunDetail);  // trigger guard
        if (silenced) addCylinder(mesh, {0, bore - 0.01f, -slideEnd}, {0, bore - 0.01f, -front}, 0.017f, 0.017f, 8, gunDetail);
        break;
    }
    case GunKind::Smg:
    case GunKind::Silenced: {
        bool silenced = g.kind == GunKind::Silenced;
        float bodyEnd = silenced ? front - 0.26f : front - 0.05f;
        float barrel = silenced ? 0.024f : 0.01f;
        addBox(mesh, {-0.025f, bore - 0.045f, -bodyEnd}, {0.025f, bore + 0.03f, 0.12f}, gunMetal);
        addCylinder(mesh, {0, bore, -bodyEnd}, {0, bore, -front}, barrel, barrel, 8, gunDetail);
        addBox(mesh, {-0.015f, -0.10f, 0.0f}, {0.015f, bore - 0.04f, 0.04f}, gunGrip);
        addBox(mesh, {-0.014f, -0.18f, -0.10f}, {0.014f, bore - 0.04f, -0.06f}, gunDetail);  // magazine
        addBox(mesh, {-0.012f, bore - 0.04f, 0.12f}, {0.012f, bore, 0.30f}, gunGrip);         // stock
        addBox(mesh, {-0.02f, bore - 0.07f, 0.26f}, {0.02f, bore + 0.01f, 0.30f}, gunGrip);
        addBox(mesh, {-0.004f, bore + 0.03f, -0.05f}, {0.004f, bore + 0.05f, 0.05f}, gunLight);  // sights
        break;
    }
    case GunKind::Rifle:
    case GunKind::Sniper:
    case GunKind::Machinegun:
    case GunKind::Shotgun: {
        bool sniper = g.kind == GunKind::Sniper, mg = g.kind == GunKind::Machinegun;
        bool shotgun = g.kind == GunKind::Shotgun;
        float barrel = shotgun ? 0.016f : 0.011f;
        addBox(mesh, {-0.028f, bore - 0.05f, -0.16f}, {0.028f, bore + 0.035f, 0.13f}, gunMetal);
        addBox(mesh, {-0.03f, bore - 0.045f, -front * 0.62f}, {0.03f, bore + 0.025f, -0.16f}, shotgun ? gunGrip : gunDetail);
        addCylinder(mesh, {0, bore, -0.16f}, {0, bore, -front}, barrel, barrel, 8, gunMetal);
        if (shotgun)  // the pump under the barrel
            addCylinder(mesh, {0, bore - 0.035f, -front * 0.35f}, {0, bore - 0.035f, -front * 0.75f}, 0.02f, 0.02f, 8, gunGrip);
        addBox(mesh, {-0.016f, -0.11f, 0.02f}, {0.016f, bore - 0.05f, 0.06f}, gunGrip);
        // The stock runs back to the shoulder, dropping a little.
        Vec3 c[8];
        for (int i = 0; i < 8; i++)
            c[i] = {(i & 1) ? 0.022f : -0.022f, ((i & 2) ? bore + 0.02f : bore - 0.09f) - ((i & 4) ? 0.035f : 0.0f),
                    (i & 4) ? 0.38f : 0.13f};
        addHexahedron(mesh, c, same);
        if (!shotgun && !mg) {  // a curved magazine: two boxes, the lower one further forward
            addBox(mesh, {-0.016f, -0.12f, -0.12f}, {0.016f, bore - 0.05f, -0.05f}, gunDetail);
            addBox(mesh, {-0.016f, -0.20f, -0.15f}, {0.016f, -0.12f, -0.08f}, gunDetail);
        }
        if (mg) {  // box magazine at the side, carrying handle and bipod
            addBox(mesh, {0.02f, -0.14f, -0.12f}, {0.09f, bore - 0.02f, 0.0f}, gunDetail);
            addBox(mesh, {-0.008f, bore + 0.035f, -0.12f}, {0.008f, bore + 0.07f, 0.02f}, gunMetal);
            addBeam(mesh, {0.0f, bore - 0.01f, -front * 0.8f}, {0.05f, bore - 0.22f, -front * 0.85f}, 0.01f, 0.01f, gunMetal);
            addBeam(mesh, {0.0f, bore - 0.01f, -front * 0.8f}, {-0.05f, bore - 0.22f, -front * 0.85f}, 0.01f, 0.01f, gunMetal);
        }
        if (sniper) {  // telescopic sight
            addCylinder(mesh, {0, bore + 0.075f, 0.08f}, {0, bore + 0.075f, -0.22f}, 0.024f, 0.024f, 10, gunLight);
            addCylinder(mesh, {0, bore + 0.075f, -0.22f}, {0, bore + 0.075f, -0.27f}, 0.024f, 0.032f, 10, gunLight);
            addBox(mesh, {-0.008f, bore + 0.035f, -0.12f}, {0.008f, bore + 0.055f, 0.0f}, gunMetal);
        } else {
            addBox(mesh, {-0.004f, bore + 0.025f, -front + 0.04f}, {0.004f, bore + 0.05f, -front + 0.06f}, gunLight);
        }
        break;
    }
    case GunKind::Bullpup:
        // Magazine behind the grip, the body reaching back to the shoulder.
        addBox(mesh, {-0.03f, bore - 0.06f, -front * 0.55f}, {0.03f, bore + 0.04f, 0.30f}, gunMetal);
        addCylinder(mesh, {0, bore, -front * 0.55f}, {0, bore, -front}, 0.011f, 0.011f, 8, gunDetail);
        addBox(mesh, {-0.016f, -0.11f, -0.02f}, {0.016f, bore - 0.06f, 0.03f}, gunGrip);
        addBox(mesh, {-0.015f, -0.16f, 0.08f}, {0.015f, bore - 0.06f, 0.16f}, gunDetail);
        addBox(mesh, {-0.012f, bore + 0.04f, -0.10f}, {0.012f, bore + 0.09f, 0.10f}, gunLight);  // handle or optic
        break;
    }
    // True-to-life thickness vanishes at the distances the game is played at;
    // a little extra width and height keeps the outline readable. The grip at
    // the origin stays in the hand.
    for (int i = 0; i < mesh.vertexCount; i++) {
        mesh.position[i].x *= 1.4f;
        mesh.position[i].y *= 1.2f;
    }
    scaleMesh(mesh, 100.0f / g.scale);
}

static void buildGrenade() {
    resetMesh(mesh, "grenade.bmp");
    addSphere(mesh, {0, 0, 0}, 0.05f, 6, 8, gunMetal, false);
    addCylinder(mesh, {0, 0.04f, 0}, {0, 0.075f, 0}, 0.018f, 0.018f, 6, gunDetail);
    addBox(mesh, {-0.008f, 0.03f, 0.01f}, {0.008f, 0.07f, 0.05f}, gunLight);  // the lever
    scaleMesh(mesh, 1.0f / 0.8f);  // drawn at 0.8 scale
}

// ---- articles and small things -----------------------------------------

// Articles are drawn at 0.5 scale round their position; their size column
// puts that centre size x 0.01 above the floor, so each model reaches
// size x 0.02 below its origin.
static void buildCan() {
    resetMesh(mesh, "can.bmp");
    addCylinder(mesh, {0, -0.2f, 0}, {0, 0.2f, 0}, 0.09f, 0.09f, 12, {0, 0, 1, 1});
}

static void buildComputer(int variant, bool wide) {
    resetMesh(mesh, "pc.bmp");
    float w = wide ? 1.3f : 1.0f;
    UvRect front = {0.0f, 0.0f, 0.5f, 1.0f}, side = {0.5f, 0.0f, 1.0f, 1.0f};
    switch (variant) {
    case 0:  // tower case
        addBoxFront(mesh, {-0.22f * w, -0.58f, -0.46f}, {0.22f * w, 0.58f, 0.46f}, side, front);
        break;
    case 1:  // monitor on a foot
        addBox(mesh, {-0.25f * w, -0.58f, -0.2f}, {0.25f * w, -0.52f, 0.2f}, side);
        addBox(mesh, {-0.06f, -0.52f, -0.05f}, {0.06f, -0.25f, 0.05f}, side);
        addBoxFront(mesh, {-0.5f * w, -0.3f, -0.10f}, {0.5f * w, 0.5f, 0.06f}, side, front);
        addBox(mesh, {-0.35f * w, -0.2f, 0.06f}, {0.35f * w, 0.4f, 0.4f}, side);
        break;
    default:  // desktop box with a monitor on top
        addBoxFront(mesh, {-0.5f * w, -0.58f, -0.4f}, {0.5f * w, -0.25f, 0.4f}, side, front);
        addBoxFront(mesh, {-0.4f * w, -0.22f, -0.25f}, {0.4f * w, 0.58f, 0.25f}, side, front);
        break;
    }
}

static void buildChair() {
    resetMesh(mesh, "isu.bmp");
    UvRect seat = {0, 0, 1, 0.5f}, legs = {0, 0.5f, 1, 1};
    addBox(mesh, {-0.45f, -0.1f, -0.45f}, {0.45f, 0.0f, 0.45f}, seat);
    addBox(mesh, {-0.45f, 0.0f, 0.35f}, {0.45f, 1.05f, 0.45f}, seat);
    for (int i = 0; i < 4; i++) {
        float x = (i & 1) ? 0.38f : -0.45f, z = (i & 2) ? 0.38f : -0.45f;
        addBox(mesh, {x, -1.12f, z}, {x + 0.07f, -0.1f, z + 0.07f}, legs);
    }
}

static void buildCarton() {
    resetMesh(mesh, "dan.bmp");
    addBox(mesh, {-0.56f, -0.56f, -0.56f}, {0.56f, 0.56f, 0.56f}, {0, 0, 1, 1});
}

static void buildCone() {
    resetMesh(mesh, "cone.bmp");
    addBox(mesh, {-0.5f, -0.7f, -0.5f}, {0.5f, -0.62f, 0.5f}, {0, 0.8f, 1, 1});
    addCylinder(mesh, {0, -0.62f, 0}, {0, 0.7f, 0}, 0.38f, 0.05f, 12, {0, 0, 1, 0.8f});
}

static void buildBullet() {
    resetMesh(mesh, "bullet.bmp");  // drawn at 0.1 scale: a tracer 0.2 long
    addBox(mesh, {-0.06f, -0.06f, -1.0f}, {0.06f, 0.06f, 1.0f}, {0, 0, 1, 1});
}

static void buildCase() {
    resetMesh(mesh, "case.bmp");
    addCylinder(mesh, {0, 0, -0.04f}, {0, 0, 0.04f}, 0.012f, 0.012f, 6, gunMetal);
    scaleMesh(mesh, 2.0f);  // drawn at 0.5 scale
}

static void buildSky() {
    // Drawn round the eye at 20x scale: 70 units away, inside the 80-unit far plane.
    resetMesh(mesh, "sky.bmp");
    addSphere(mesh, {0, 0, 0}, 3.5f, 8, 16, {0, 0, 1, 1}, true);
}

int writeAllModels(const char* dataDir) {
    int failed = 0;
    for (const UpperBodyStyle& s : upperBodies) {
        buildUpperBody(s);
        failed += !saveMesh(dataDir, s.file, "upperBody");
    }
    buildLegs({0.0f, 0.0f, 0.0f, 0.0f});
    failed += !saveMesh(dataDir, "model/leg.x", "legs");
    // The run and walk cycles; the game averages neighbouring poses vertex by
    // vertex, which works because every pose is built from the same parts.
    char file[64];
    for (int k = 0; k < 6; k++) {
        float phase = 2.0f * kPi * k / 6.0f, swing = 0.65f * sinf(phase);
        float kneeL = 0.25f + 0.75f * fmaxf(0.0f, -cosf(phase)), kneeR = 0.25f + 0.75f * fmaxf(0.0f, cosf(phase));
        buildLegs({swing, kneeL, -swing, kneeR});
        snprintf(file, sizeof file, "model/run%02d.x", k + 1);
        failed += !saveMesh(dataDir, file, "legs");
    }
    for (int k = 0; k < 4; k++) {
        float phase = 2.0f * kPi * k / 4.0f, swing = 0.35f * sinf(phase);
        float kneeL = 0.1f + 0.3f * fmaxf(0.0f, -cosf(phase)), kneeR = 0.1f + 0.3f * fmaxf(0.0f, cosf(phase));
        buildLegs({swing, kneeL, -swing, kneeR});
        snprintf(file, sizeof file, "model/walk%02d.x", k + 1);
        failed += !saveMesh(dataDir, file, "legs");
    }
    // Hands where the weapon table holds the guns (shoulder-relative, over the 0.9 scale).
    buildArms({-0.10f, 0.06f, -0.42f}, {-0.06f, 0.10f, -0.72f});
    failed += !saveMesh(dataDir, "model/arm01.x", "arms");
    buildArms({-0.03f, 0.06f, -0.62f}, {0.0f, 0.04f, -0.58f});
    failed += !saveMesh(dataDir, "model/arm02.x", "arms");
    buildArms({-0.30f, -0.68f, -0.08f}, {0.30f, -0.68f, -0.08f});
    failed += !saveMesh(dataDir, "model/arm00.x", "arms");
    for (const GunModel& g : guns) {
        buildGun(g);
        failed += !saveMesh(dataDir, g.file, "weapon");
    }
    buildGrenade();
    failed += !saveMesh(dataDir, "model/weapon/grenade.x", "grenade");
    buildCase();
    failed += !saveMesh(dataDir, "model/weapon/case.x", "shellCase");
    buildBullet();
    failed += !saveMesh(dataDir, "model/bullet.x", "bullet");
    buildCan();
    failed += !saveMesh(dataDir, "article/can.x", "can");
    static const char* computers[6] = {"article/pc.x", "article/pc2.x", "article/pc3.x",
                                       "article/pc_w.x", "article/pc2_w.x", "article/pc3_w.x"};
    for (int i = 0; i < 6; i++) {
        buildComputer(i % 3, i >= 3);
        failed += !saveMesh(dataDir, computers[i], "computer");
    }
    buildChair();
    failed += !saveMesh(dataDir, "article/isu.x", "chair");
    buildCarton();
    failed += !saveMesh(dataDir, "article/dan.x", "carton");
    buildCone();
    failed += !saveMesh(dataDir, "article/cone.x", "cone");
    buildSky();
    failed += !saveMesh(dataDir, "sky/sky.x", "sky");
    return failed;
}
