/*
 * Builds solids from flat quads in a fixed-size Mesh and writes them as a DirectX .x text file.
 * The shape functions all end in addQuad, which turns a quad away from a given inside point, picks
 * the painted tone for its direction and appends four vertices and two triangles. Quads share no
 * vertices, so each face keeps its own texture coordinates. resetMesh has to come first, then the
 * shapes, then scaleMesh where wanted, and writeMeshX last.
 */
#include "tools/datagen/mesh_files.h"

#include <cmath>
#include <cstdio>

#include "common/units.h"

// Only the counts, the current material and the first texture name start afresh. Old array
// contents stay but lie beyond the counts, so one Mesh can serve many models. Names longer than 63
// characters are cut.
void resetMesh(Mesh& m, const char* textureName) {
    m.vertexCount = 0;
    m.triangleCount = 0;
    m.materialCount = 1;
    m.currentMaterial = 0;
    snprintf(m.texture[0], sizeof m.texture[0], "%s", textureName);
}

// A full mesh stores nothing more and hands back the last index, so corner numbers stay within the
// arrays.
static int addVertex(Mesh& m, Vec3 p, float u, float v) {
    if (m.vertexCount >= maxMeshVertices) return maxMeshVertices - 1;
    m.position[m.vertexCount] = p;
    m.u[m.vertexCount] = u;
    m.v[m.vertexCount] = v;
    return m.vertexCount++;
}

static void addTriangle(Mesh& m, int a, int b, int c) {
    if (m.triangleCount >= maxMeshTriangles) return;
    m.corner[m.triangleCount][0] = a;
    m.corner[m.triangleCount][1] = b;
    m.corner[m.triangleCount][2] = c;
    m.material[m.triangleCount] = m.currentMaterial;
    m.triangleCount++;
}

// For example, straight up gives a dot product of about 0.80 and the front (-z) 0.50, both lit; +x
// gives 0.35, half lit; -x gives -0.35, shaded like the back and the underside.
int faceTone(Vec3 normal) {
    Vec3 light = {0.35f, 0.8f, -0.5f};  // above, in front (-z) and to +x
    normalize3(light);
    normalize3(normal);
    float d = dot3(normal, light);
    if (d > 0.45f) return toneLit;
    if (d > -0.3f) return toneHalf;
    return toneShaded;
}

UvRect toneCell(UvRect r, int tone) {
    if (r.toneCount <= 1 || tone < 0 || tone >= r.toneCount) return UvRect{r.u0, r.v0, r.u1, r.v1};
    // With three tones over u 0 to 0.6, w is 0.2 and the pad 0.016, so tone 1 spans 0.216 to
    // 0.384.
    float w = (r.u1 - r.u0) / r.toneCount;
    // A little in from the cell's edges, so that filtering never reaches the next tone.
    float pad = w * 0.08f;
    return UvRect{r.u0 + w * tone + pad, r.v0, r.u0 + w * (tone + 1) - pad, r.v1};
}

void addQuad(Mesh& m, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 inside, UvRect uv) {
    // Crossing the diagonals still gives a normal when two neighbouring corners coincide, as in
    // addCylinder's end caps and at addSphere's poles.
    Vec3 n = cross3(sub3(p2, p0), sub3(p3, p1));
    Vec3 centre = scale3(add3(add3(p0, p1), add3(p2, p3)), 0.25f);
    bool outward = dot3(n, sub3(centre, inside)) >= 0;
    uv = toneCell(uv, faceTone(outward ? n : scale3(n, -1.0f)));
    // The vertices keep their order whichever way the quad faces, so that
    // poses built from the same parts share one vertex order.
    int a = addVertex(m, p0, uv.u0, uv.v1);
    int b = addVertex(m, p1, uv.u0, uv.v0);
    int c = addVertex(m, p2, uv.u1, uv.v0);
    int d = addVertex(m, p3, uv.u1, uv.v1);
    if (outward) {
        addTriangle(m, a, b, c);
        addTriangle(m, a, c, d);
    } else {
        addTriangle(m, a, c, b);
        addTriangle(m, a, d, c);
    }
}

void addHexahedron(Mesh& m, const Vec3 c[8], const UvRect faces[6]) {
    Vec3 inside = {0, 0, 0};
    // The mean of the corners lies inside any convex solid, so addQuad can find the outward side
    // without relying on the winding of the table below.
    for (int i = 0; i < 8; i++) inside = add3(inside, c[i]);
    inside = scale3(inside, 0.125f);
    // Corners round each face, listed so that the texture's v runs along the face's "up".
    static const int quads[6][4] = {
        {4, 6, 2, 0},  // -x
        {1, 3, 7, 5},  // +x
        {4, 0, 1, 5},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {5, 7, 6, 4},  // +z
    };
    for (int f = 0; f < 6; f++)
        addQuad(m, c[quads[f][0]], c[quads[f][1]], c[quads[f][2]], c[quads[f][3]], inside, faces[f]);
}

void addBoxFront(Mesh& m, Vec3 lo, Vec3 hi, UvRect sides, UvRect front) {
    Vec3 c[8];
    for (int i = 0; i < 8; i++)
        c[i] = Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    UvRect faces[6] = {sides, sides, sides, sides, front, sides};
    addHexahedron(m, c, faces);
}

void addBox(Mesh& m, Vec3 lo, Vec3 hi, UvRect uv) { addBoxFront(m, lo, hi, uv, uv); }

void addBeam(Mesh& m, Vec3 a, Vec3 b, float width, float depth, UvRect uv) {
    Vec3 along = sub3(b, a);
    Vec3 side = {1, 0, 0};
    // The beam must not run along x, where this product is zero and gives no direction. On an
    // upright beam, width is measured along x and depth along z.
    Vec3 up = cross3(along, side);
    normalize3(up);
    // Crossing in this order keeps side on the +x half, so corner bit 0 still means the +x side on
    // a slanting beam.
    side = cross3(up, along);
    normalize3(side);
    Vec3 c[8];
    for (int i = 0; i < 8; i++) {
        Vec3 base = (i & 2) ? b : a;
        Vec3 p = add3(base, scale3(side, (i & 1) ? width * 0.5f : -width * 0.5f));
        c[i] = add3(p, scale3(up, (i & 4) ? depth * 0.5f : -depth * 0.5f));
    }
    UvRect faces[6] = {uv, uv, uv, uv, uv, uv};
    addHexahedron(m, c, faces);
}

void addCylinder(Mesh& m, Vec3 a, Vec3 b, float radiusA, float radiusB, int sides, UvRect uv) {
    Vec3 axis = sub3(b, a);
    // An axis within about 26 degrees of vertical takes x as its helper, because a cross product
    // with a nearly parallel y would be short and imprecise.
    Vec3 helper = fabsf(axis.y) > 0.9f * length3(axis) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 s = cross3(axis, helper);
    normalize3(s);
    Vec3 t = cross3(axis, s);
    normalize3(t);
    Vec3 inside = scale3(add3(a, b), 0.5f);
    for (int i = 0; i < sides; i++) {
        float a0 = 2.0f * kPi * i / sides, a1 = 2.0f * kPi * (i + 1) / sides;
        Vec3 d0 = add3(scale3(s, cosf(a0)), scale3(t, sinf(a0)));
        Vec3 d1 = add3(scale3(s, cosf(a1)), scale3(t, sinf(a1)));
        // A toned rectangle is shaded side by side; a plain one wraps round once.
        float w = (uv.u1 - uv.u0) / sides;
        // With 8 sides over u 0 to 1, side 2 covers 0.25 to 0.375. A toned rectangle goes on whole
        // because addQuad cuts the cell itself.
        UvRect strip = uv.toneCount > 1 ? uv : UvRect{uv.u0 + w * i, uv.v0, uv.u0 + w * (i + 1), uv.v1};
        addQuad(m, add3(a, scale3(d0, radiusA)), add3(b, scale3(d0, radiusB)), add3(b, scale3(d1, radiusB)),
                add3(a, scale3(d1, radiusA)), inside, strip);
        // End caps: a fan of quads folded into triangles at the axis.
        if (radiusA > 0) addQuad(m, a, add3(a, scale3(d0, radiusA)), add3(a, scale3(d1, radiusA)), a, inside, uv);
        // A zero radius is a cone's tip and needs no cap. Each cap quad's second triangle has no
        // area but still takes a place in the mesh.
        if (radiusB > 0) addQuad(m, b, add3(b, scale3(d1, radiusB)), add3(b, scale3(d0, radiusB)), b, inside, uv);
    }
}

void addSphere(Mesh& m, Vec3 c, float radius, int rings, int segments, UvRect uv, bool inward) {
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            // t runs from 0 at the +y pole to pi at the bottom; p turns round the y axis, starting
            // at +z.
            float t0 = kPi * r / rings, t1 = kPi * (r + 1) / rings;
            float p0 = 2.0f * kPi * s / segments, p1 = 2.0f * kPi * (s + 1) / segments;
            auto at = [&](float t, float p) {
                return add3(c, Vec3{radius * sinf(t) * sinf(p), radius * cosf(t), radius * sinf(t) * cosf(p)});
            };
            float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
            UvRect cell = {uv.u0 + du * s / segments, uv.v0 + dv * r / rings, uv.u0 + du * (s + 1) / segments,
                           uv.v0 + dv * (r + 1) / rings};
            // From the lower ring upward, so that v grows downward as in the picture.
            Vec3 q0 = at(t1, p0), q1 = at(t0, p0), q2 = at(t0, p1), q3 = at(t1, p1);
            Vec3 mid = scale3(add3(add3(q0, q1), add3(q2, q3)), 0.25f);
            // Twice as far out as the quad's middle: facing away from this point means facing the
            // centre.
            Vec3 outside = add3(c, scale3(sub3(mid, c), 2.0f));
            addQuad(m, q0, q1, q2, q3, inward ? outside : c, cell);
        }
}

void scaleMesh(Mesh& m, float factor) {
    for (int i = 0; i < m.vertexCount; i++) m.position[i] = scale3(m.position[i], factor);
}

bool writeMeshX(const char* path, const Mesh& m, const char* meshName) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    fprintf(f, "xof 0303txt 0032\n\n");
    fprintf(f, "Mesh %s {\n %d;\n", meshName, m.vertexCount);
    for (int i = 0; i < m.vertexCount; i++)
        fprintf(f, " %.6f;%.6f;%.6f;%s\n", m.position[i].x, m.position[i].y, m.position[i].z,
                i + 1 < m.vertexCount ? "," : ";");
    fprintf(f, " %d;\n", m.triangleCount);
    for (int i = 0; i < m.triangleCount; i++)
        fprintf(f, " 3;%d,%d,%d;%s\n", m.corner[i][0], m.corner[i][1], m.corner[i][2],
                i + 1 < m.triangleCount ? "," : ";");
    fprintf(f, "\n MeshTextureCoords {\n  %d;\n", m.vertexCount);
    for (int i = 0; i < m.vertexCount; i++)
        fprintf(f, "  %.6f;%.6f;%s\n", m.u[i], m.v[i], i + 1 < m.vertexCount ? "," : ";");
    fprintf(f, " }\n\n MeshMaterialList {\n  %d;\n  %d;\n", m.materialCount, m.triangleCount);
    for (int i = 0; i < m.triangleCount; i++)
        fprintf(f, "  %d%s\n", m.material[i], i + 1 < m.triangleCount ? "," : ";;");
    for (int k = 0; k < m.materialCount; k++) {
        fprintf(f, "\n  Material {\n   1.000000;1.000000;1.000000;1.000000;;\n   0.000000;\n");
        fprintf(f, "   0.000000;0.000000;0.000000;;\n   0.000000;0.000000;0.000000;;\n");
        // An empty name leaves the material plain white, without a texture.
        if (m.texture[k][0]) fprintf(f, "   TextureFilename {\n    \"%s\";\n   }\n", m.texture[k]);
        fprintf(f, "  }\n");
    }
    fprintf(f, " }\n}\n");
    // The error flag must be read while the stream is still open. fclose stands first in the
    // return so that the file is closed even after a failed write, and its result catches a
    // failure to flush the last buffered text.
    bool ok = !ferror(f);
    return fclose(f) == 0 && ok;
}
