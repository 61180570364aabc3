#pragma once
// DirectX ".x" meshes in the text form: positions, one texture coordinate
// per vertex, faces split into subsets by material.
#include <cstdint>

constexpr int meshSubsetMax = 16;
constexpr int32_t meshVertexMax = 1 << 20;

// Vertex i keeps the index it has in the file, so two poses of one model pair
// up vertex by vertex.
struct MeshData {
    int32_t vertexCount;
    float* vertices;  // x, y, z, u, v per vertex (malloc'd)
    int32_t indexCount;
    uint32_t* indices;  // triangles, grouped by subset (malloc'd)
    int32_t subsetCount;
    int32_t subsetFirst[meshSubsetMax];  // first index of each subset
    int32_t subsetLength[meshSubsetMax]; // number of indices of each subset
};

// False, with the reason on standard error, when the text is not a mesh this
// reader understands; out is then empty.
bool parseXMesh(const char* text, int64_t length, MeshData& out);
bool loadXMeshFile(const char* path, MeshData& out);
void freeMeshData(MeshData& mesh);
// Copies a and moves each vertex i halfway to b's vertex i; texture
// coordinates and subsets stay those of a. False when the vertex counts differ.
bool blendMeshFrames(const MeshData& a, const MeshData& b, MeshData& out);
// The largest absolute x, y and z of any vertex (0, 0, 0 for an empty mesh).
void meshExtents(const MeshData& mesh, float out[3]);
