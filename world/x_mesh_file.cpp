/*
 * Turns the text form of a .x mesh into one vertex array and one index array. A cursor over the
 * text feeds small token readers; the block parsers call these, descend through nested frames, and
 * append each mesh they meet to a shared builder. A failure flag in the cursor stops the loops, so
 * helpers rarely report errors themselves. Once the whole text is consumed, triangles are
 * regrouped by material into subset ranges. The remaining functions load from disk, release, blend
 * and measure the finished mesh.
 */
#include "world/x_mesh_file.h"
#include "common/whole_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Frames nest transforms; meshes deeper than this are refused.
constexpr int frameDepthMax = 16;

// The text between p and end needs no terminating zero, since each read compares p with end first.
// Once failed is set nothing here clears it, so a caller may read several values and test it once
// afterwards.
struct Reader {
    const char* p;
    const char* end;
    bool failed;
};

void skipSpace(Reader& r) {
    while (r.p < r.end) {
        char c = *r.p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            r.p++;
        } else if (c == '#' || (c == '/' && r.p + 1 < r.end && r.p[1] == '/')) {
            while (r.p < r.end && *r.p != '\n') r.p++;
        } else {
            break;
        }
    }
}

// Signs and the dot count as word characters so that a number such as -1.5e+3 is taken as one
// token, just like a block name.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '+';
}

// Separators between values carry no meaning for the data read here.
void skipSeparators(Reader& r) {
    for (;;) {
        skipSpace(r);
        if (r.p < r.end && (*r.p == ',' || *r.p == ';')) {
            r.p++;
        } else {
            return;
        }
    }
}

// Returns a meaningful value only while r.failed is still false.
double readNumber(Reader& r) {
    skipSeparators(r);
    if (r.failed || r.p >= r.end) {
        r.failed = true;
        return 0;
    }
    // strtod needs a terminated string, which the text does not promise, so the token is copied
    // out first.
    char buf[64];
    int n = 0;
    while (r.p < r.end && isWordChar(*r.p) && n < 63) buf[n++] = *r.p++;
    buf[n] = 0;
    char* stop = nullptr;
    double v = strtod(buf, &stop);
    // An empty token needs its own test, because strtod then stops at buf, which equals buf + 0.
    // The stop test rejects trailing letters as in 1.5abc, and isfinite rejects the words inf and
    // nan that strtod accepts.
    if (n == 0 || stop != buf + n || !std::isfinite(v)) r.failed = true;
    return v;
}

// Reads a whole number from 0 to limit. The range is checked on the double, before the cast, so
// the conversion cannot overflow; 3.0 passes and 2.5 fails. Failure yields 0, which keeps loops
// bounded by the result from running.
int64_t readCount(Reader& r, int64_t limit) {
    double v = readNumber(r);
    if (r.failed || v < 0 || v > (double)limit || v != floor(v)) {
        r.failed = true;
        return 0;
    }
    return (int64_t)v;
}

// The next word (block type or name); empty when the next thing is not a word.
int readWord(Reader& r, char* out, int size) {
    skipSeparators(r);
    int n = 0;
    while (r.p < r.end && isWordChar(*r.p)) {
        // An overlong word is cut to fit but still consumed to its end, so the next read starts
        // after it. With size 64, a 70-character word stores and returns 63.
        if (n < size - 1) out[n++] = *r.p;
        r.p++;
    }
    out[n] = 0;
    return n;
}

// Consumes c if it comes next. Separators before it are skipped even when the answer is false,
// which does no harm because every token reader skips them too.
bool take(Reader& r, char c) {
    skipSeparators(r);
    if (r.p < r.end && *r.p == c) {
        r.p++;
        return true;
    }
    return false;
}

// Skips to the brace that closes a block whose opening brace was taken.
void skipBlock(Reader& r) {
    // Starts at 1 for the brace already taken; reaching the end of the text with a brace still
    // open is a failure.
    int depth = 1;
    while (r.p < r.end && depth > 0) {
        if (*r.p == '{') depth++;
        if (*r.p == '}') depth--;
        r.p++;
    }
    if (depth != 0) r.failed = true;
}

// Opens a block: the optional name, then the opening brace.
bool openBlock(Reader& r) {
    char name[128];
    readWord(r, name, sizeof name);
    return take(r, '{');
}

// State carried across all the mesh blocks of one parse. Capacities count elements, not bytes.
// faceMaterial grows alongside the index array and belongs to parseXMesh, which frees it.
struct Builder {
    MeshData* mesh;
    int32_t vertexCapacity;
    int32_t indexCapacity;
    int32_t* faceMaterial;  // per triangle
    int32_t triangleCapacity;
    int32_t materialCount;
    bool sawMaterials;
};

// Doubles from 64 until count fits, so a request for 100 gives 128. If realloc fails, the old
// block and its capacity stay as they were and the owner can still free it.
bool grow(void** p, int64_t count, int64_t elementSize, int32_t& capacity) {
    if (count <= capacity) return true;
    int64_t c = capacity ? capacity : 64;
    while (c < count) c *= 2;
    void* n = realloc(*p, (size_t)(c * elementSize));
    if (!n) return false;
    *p = n;
    capacity = (int32_t)c;
    return true;
}

// Row-vector convention: the translation sits in m[12] to m[14]. The inputs are copied first
// because v is overwritten in place; x = 1 with m[0] = 2 and m[12] = 5, other terms zero, gives 7.
void applyMatrix(const float m[16], float* v) {
    float x = v[0], y = v[1], z = v[2];
    v[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    v[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    v[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

// Appends one mesh; its opening brace is already taken and its closing brace is consumed here. A
// null transform leaves positions as written.
void parseMeshBlock(Reader& r, Builder& b, const float* transform) {
    MeshData& m = *b.mesh;
    int32_t base = m.vertexCount;
    int32_t firstTriangle = m.indexCount / 3;
    // The limit is the room left after earlier meshes, so the total over the file stays within
    // meshVertexMax.
    int64_t n = readCount(r, meshVertexMax - base);
    if (r.failed || !grow((void**)&m.vertices, base + n, 5 * sizeof(float), b.vertexCapacity)) {
        r.failed = true;
        return;
    }
    for (int64_t i = 0; i < n && !r.failed; i++) {
        float* v = m.vertices + (base + i) * 5;
        for (int k = 0; k < 3; k++) v[k] = (float)readNumber(r);
        v[3] = v[4] = 0.0f;
        if (transform) applyMatrix(transform, v);
    }
    m.vertexCount = base + (int32_t)n;
    int64_t faces = readCount(r, meshVertexMax * 4LL);
    int64_t faceStartTriangle = firstTriangle;
    // Per file face: how many triangles it became, for the material list.
    int32_t* faceTriangles = (int32_t*)calloc((size_t)(faces ? faces : 1), sizeof(int32_t));
    // At least one element is requested above, so null means a real allocation failure. The flag
    // then keeps the loops below from touching the null array.
    if (!faceTriangles) r.failed = true;
    for (int64_t f = 0; f < faces && !r.failed; f++) {
        int64_t corners = readCount(r, 64);
        int64_t first = 0, prev = 0;
        for (int64_t k = 0; k < corners && !r.failed; k++) {
            // Indices are relative to this mesh. Without vertices the limit is -1, so every index
            // is refused.
            int64_t idx = readCount(r, (int64_t)n - 1);
            if (k == 0) first = idx;
            // Splits the polygon into a fan around its first corner: corners 4, 5, 6, 7 become
            // triangles 4, 5, 6 and 4, 6, 7. Adding base moves them to this mesh's part of the
            // shared vertex array.
            if (k >= 2) {
                int64_t at = m.indexCount;
                int64_t tri = at / 3;
                if (!grow((void**)&m.indices, at + 3, sizeof(uint32_t), b.indexCapacity) ||
                    !grow((void**)&b.faceMaterial, tri + 1, sizeof(int32_t), b.triangleCapacity)) {
                    r.failed = true;
                    break;
                }
                m.indices[at] = (uint32_t)(base + first);
                m.indices[at + 1] = (uint32_t)(base + prev);
                m.indices[at + 2] = (uint32_t)(base + idx);
                b.faceMaterial[tri] = 0;
                m.indexCount += 3;
                faceTriangles[f]++;
            }
            prev = idx;
        }
        if (corners < 3) r.failed = true;
    }
    // Sub-blocks until the mesh closes.
    while (!r.failed) {
        if (take(r, '}')) break;
        char type[64];
        if (readWord(r, type, sizeof type) == 0) {
            r.failed = true;
            break;
        }
        if (!openBlock(r)) {
            r.failed = true;
            break;
        }
        if (strcmp(type, "MeshTextureCoords") == 0) {
            int64_t count = readCount(r, meshVertexMax);
            for (int64_t i = 0; i < count && !r.failed; i++) {
                // Pairs beyond n are read but not stored, which keeps the write in bounds until
                // the count check below rejects the mesh.
                float u = (float)readNumber(r), v = (float)readNumber(r);
                if (i < n) {
                    m.vertices[(base + i) * 5 + 3] = u;
                    m.vertices[(base + i) * 5 + 4] = v;
                }
            }
            if (!r.failed && count != n) {
                fprintf(stderr, "x mesh: %lld texture coordinates for %lld vertices\n", (long long)count, (long long)n);
                r.failed = true;
            }
            if (!r.failed) skipBlock(r);
        } else if (strcmp(type, "MeshMaterialList") == 0) {
            // The limit matches the size of the subset arrays in MeshData.
            int64_t materials = readCount(r, meshSubsetMax);
            int64_t listed = readCount(r, faces);
            int64_t tri = faceStartTriangle;
            for (int64_t f = 0; f < listed && !r.failed; f++) {
                int64_t material = readCount(r, materials ? materials - 1 : 0);
                // The list has one entry per file face, so it is spread over that face's
                // triangles. If the faces became 2 and 1 triangles, entries 3, 0 give 3, 3, 0.
                for (int32_t t = 0; t < faceTriangles[f]; t++) b.faceMaterial[tri++] = (int32_t)material;
            }
            // A short list repeats its last entry, as DirectX does.
            int32_t last = (listed > 0 && tri > faceStartTriangle) ? b.faceMaterial[tri - 1] : 0;
            while (tri < m.indexCount / 3) b.faceMaterial[tri++] = last;
            // Material numbers are shared between meshes: material 0 of two meshes lands in the
            // same subset, and the largest count wins.
            if (materials > b.materialCount) b.materialCount = (int32_t)materials;
            b.sawMaterials = true;
            if (!r.failed) skipBlock(r);  // the materials themselves: colours and texture names are not used
        } else {
            skipBlock(r);
        }
    }
    // Every exit after the allocation breaks out of the loop instead of returning, so this is
    // reached on failure too.
    free(faceTriangles);
}

// out must not overlap a or b, since it is written while they are still being read.
void multiply4(const float a[16], const float b[16], float out[16]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

void parseFrame(Reader& r, Builder& b, const float* parent, int depth) {
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float combined[16];
    // Without a matrix of its own, a frame passes on its parent's transform, or the identity at
    // top level.
    memcpy(combined, parent ? parent : local, sizeof combined);
    // Children before the matrix are placed without it; the files this game
    // reads put the matrix first.
    while (!r.failed) {
        if (take(r, '}')) return;
        char type[64];
        if (readWord(r, type, sizeof type) == 0 || !openBlock(r)) {
            r.failed = true;
            return;
        }
        if (strcmp(type, "FrameTransformMatrix") == 0) {
            for (int i = 0; i < 16; i++) local[i] = (float)readNumber(r);
            if (parent) {
                // Local first, then parent, as row vectors require. The product is rebuilt from
                // parent each time, so a second matrix in the same frame replaces the first.
                multiply4(local, parent, combined);
            } else {
                memcpy(combined, local, sizeof combined);
            }
            if (!r.failed) skipBlock(r);
        } else if (strcmp(type, "Mesh") == 0) {
            parseMeshBlock(r, b, combined);
        } else if (strcmp(type, "Frame") == 0) {
            // Top-level frames have depth 1, so sixteen levels are accepted; the bound also limits
            // the recursion.
            if (depth >= frameDepthMax) {
                r.failed = true;
                return;
            }
            parseFrame(r, b, combined, depth + 1);
        } else {
            skipBlock(r);
        }
    }
}

void parseTopLevel(Reader& r, Builder& b) {
    while (!r.failed) {
        skipSeparators(r);
        // The one successful way out: the text ends between blocks.
        if (r.p >= r.end) return;
        char type[64];
        if (readWord(r, type, sizeof type) == 0) {
            r.failed = true;
            return;
        }
        if (strcmp(type, "template") == 0) {
            if (!openBlock(r)) {
                r.failed = true;
                return;
            }
            skipBlock(r);
            continue;
        }
        if (!openBlock(r)) {
            r.failed = true;
            return;
        }
        if (strcmp(type, "Mesh") == 0) {
            parseMeshBlock(r, b, nullptr);
        } else if (strcmp(type, "Frame") == 0) {
            parseFrame(r, b, nullptr, 1);
        } else {
            skipBlock(r);
        }
    }
}

}  // namespace

// Any buffers out already holds are overwritten without being freed, so release them first.
bool parseXMesh(const char* text, int64_t length, MeshData& out) {
    out = MeshData{};
    // The length test comes first so that both comparisons stay inside the text. The other eight
    // header bytes are not examined.
    if (length < 16 || memcmp(text, "xof ", 4) != 0 || memcmp(text + 8, "txt ", 4) != 0) {
        fprintf(stderr, "x mesh: not a text .x file\n");
        return false;
    }
    Reader r{text + 16, text + length, false};
    Builder b{&out, 0, 0, nullptr, 0, 0, false};
    parseTopLevel(r, b);
    bool ok = !r.failed && out.vertexCount > 0 && out.indexCount > 0;
    if (ok) {
        // Group the triangles by material so that each subset is one range.
        int32_t subsets = b.sawMaterials && b.materialCount > 0 ? b.materialCount : 1;
        int32_t triangles = out.indexCount / 3;
        uint32_t* sorted = (uint32_t*)malloc((size_t)out.indexCount * sizeof(uint32_t));
        ok = sorted != nullptr;
        int32_t at = 0;
        // One pass per subset keeps file order within it. Triangle materials 1, 0, 1 give the
        // order 1, 0, 2, with first indices 0 and 3 and lengths 3 and 6. A material without
        // triangles keeps an empty range, so subset numbers still equal material numbers.
        for (int32_t s = 0; ok && s < subsets; s++) {
            out.subsetFirst[s] = at;
            for (int32_t t = 0; t < triangles; t++) {
                int32_t material = b.sawMaterials ? b.faceMaterial[t] : 0;
                if (material != s) continue;
                memcpy(sorted + at, out.indices + t * 3, 3 * sizeof(uint32_t));
                at += 3;
            }
            out.subsetLength[s] = at - out.subsetFirst[s];
        }
        if (ok) {
            free(out.indices);
            out.indices = sorted;
            out.subsetCount = subsets;
        }
    } else {
        fprintf(stderr, "x mesh: malformed or empty mesh\n");
    }
    free(b.faceMaterial);
    // A failed parse may have filled part of the arrays; this releases them and leaves out empty.
    if (!ok) freeMeshData(out);
    return ok;
}

bool loadXMeshFile(const char* path, MeshData& out) {
    out = MeshData{};
    long size = 0;
    char* text = (char*)readWholeFile(path, 64L * 1024 * 1024, &size);
    bool ok = false;
    if (text) {
        ok = parseXMesh(text, size, out);
        if (!ok) fprintf(stderr, "x mesh: cannot use %s\n", path);
        // The mesh holds no pointers into the text, so the buffer can go at once.
        free(text);
    }
    return ok;
}

// Clearing the struct leaves null pointers and zero counts, so a repeated call frees nothing.
void freeMeshData(MeshData& mesh) {
    free(mesh.vertices);
    free(mesh.indices);
    mesh = MeshData{};
}

// out must be a different object from a and b, because it is cleared before they are read. Only
// a's triangles are used; b supplies positions.
bool blendMeshFrames(const MeshData& a, const MeshData& b, MeshData& out) {
    out = MeshData{};
    if (a.vertexCount == 0 || a.vertexCount != b.vertexCount) return false;
    // This also copies a's pointers, so both must be replaced before the failure path below can
    // call freeMeshData, which would otherwise free a's buffers.
    out = a;
    out.vertices = (float*)malloc((size_t)a.vertexCount * 5 * sizeof(float));
    out.indices = (uint32_t*)malloc((size_t)a.indexCount * sizeof(uint32_t));
    if (!out.vertices || !out.indices) {
        freeMeshData(out);
        return false;
    }
    memcpy(out.vertices, a.vertices, (size_t)a.vertexCount * 5 * sizeof(float));
    memcpy(out.indices, a.indices, (size_t)a.indexCount * sizeof(uint32_t));
    // Steps over five floats per vertex but blends just the first three: x of 2 in a and 6 in b
    // gives 4.
    for (int32_t i = 0; i < a.vertexCount; i++)
        for (int k = 0; k < 3; k++)
            out.vertices[i * 5 + k] = (1.0f - 0.5f) * b.vertices[i * 5 + k] + 0.5f * a.vertices[i * 5 + k];
    return true;
}

// Measured from the origin, not from the middle of the mesh: x running from -3 to 1 gives 3.
void meshExtents(const MeshData& mesh, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    for (int32_t i = 0; i < mesh.vertexCount; i++)
        for (int k = 0; k < 3; k++) {
            float v = fabsf(mesh.vertices[i * 5 + k]);
            if (v > out[k]) out[k] = v;
        }
}
