#pragma once
// Triangle meshes as the generator builds them, written as DirectX .x text files.
// Triangles are wound so that (b - a) x (c - a) points out of the solid:
// clockwise seen from outside in the game's left-handed axes.
#include <cstdint>

#include "common/vector3.h"

constexpr int maxMeshVertices = 6000;
constexpr int maxMeshTriangles = 6000;
constexpr int maxMeshMaterials = 4;

// A rectangle of the texture, in texture coordinates (0..1, v down). The game
// draws without lighting, so shading is painted: a rectangle with toneCount 3
// holds the same material three times side by side (lit, half lit, shaded), and
// each face takes the cell that suits the way it faces a light from above, in
// front and to the model's +x side.
struct UvRect {
    float u0, v0, u1, v1;
    int toneCount = 0;
};

constexpr int toneLit = 0, toneHalf = 1, toneShaded = 2;
// The tone a face with this outward normal takes.
int faceTone(Vec3 normal);
// The cell of a rectangle for one tone; a rectangle without tones is its own cell.
UvRect toneCell(UvRect r, int tone);

struct Mesh {
    int vertexCount, triangleCount, materialCount;
    Vec3 position[maxMeshVertices];
    float u[maxMeshVertices], v[maxMeshVertices];
    int corner[maxMeshTriangles][3];
    int material[maxMeshTriangles];
    char texture[maxMeshMaterials][64];
    int currentMaterial;
};

void resetMesh(Mesh& m, const char* textureName);

// A quad p0..p3 in order round its edge; flipped if needed so it faces away from inside.
void addQuad(Mesh& m, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 inside, UvRect uv);
// Eight corners, bit 0 = +x side, bit 1 = +y side, bit 2 = +z side; one rectangle per face
// in the order -x, +x, -y, +y, -z, +z.
void addHexahedron(Mesh& m, const Vec3 c[8], const UvRect faces[6]);
// Axis-aligned box between two corners; the front (-z) face may have its own rectangle.
void addBox(Mesh& m, Vec3 lo, Vec3 hi, UvRect uv);
void addBoxFront(Mesh& m, Vec3 lo, Vec3 hi, UvRect sides, UvRect front);
// A box of the given width and depth running from a to b.
void addBeam(Mesh& m, Vec3 a, Vec3 b, float width, float depth, UvRect uv);
// A closed cylinder (or cone when the radii differ) from a to b with n sides.
void addCylinder(Mesh& m, Vec3 a, Vec3 b, float radiusA, float radiusB, int sides, UvRect uv);
// A sphere round c; inward = true turns the triangles to face the centre (the sky).
void addSphere(Mesh& m, Vec3 c, float radius, int rings, int segments, UvRect uv, bool inward);
void scaleMesh(Mesh& m, float factor);

// Returns false when the file cannot be written completely.
bool writeMeshX(const char* path, const Mesh& m, const char* meshName);
