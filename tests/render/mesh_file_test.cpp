/*
 * Checks the path from X mesh text to model table without opening a window. One small text mesh is
 * parsed, damaged in various ways, or given a moved vertex to act as a second pose; the results
 * are then blended and built into the table. Vertices are five floats, x, y, z, u, v, so vertex i
 * starts at i * 5. Parsed and blended meshes are released with freeMeshData, except those handed
 * to buildModelTable, which takes them over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/models.h"
#include "world/x_mesh_file.h"

namespace {

// The other tests edit this text by exact match, so its spacing matters as much as its numbers.
// Vertex 4 is the one they move, and the last matrix row carries the translation (0, 2, 0).
const char* twoMaterialQuad = R"(xof 0303txt 0032
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
Frame body {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,2.0,0.0,1.0;;
 }
 Mesh quad {
  5;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  1.0;1.0;0.0;,
  0.0;1.0;0.0;,
  -3.0;0.5;0.25;;
  3;
  4;0,1,2,3;,
  3;0,3,4;,
  3;1,0,4;;
  MeshMaterialList {
   2;
   3;
   1,
   0,
   1;;
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "a.bmp"; } }
   Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
  MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; }
  MeshTextureCoords {
   5;
   0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;, 0.5;0.5;;
  }
 }
}
)";

bool parse(const std::string& text, MeshData& mesh) { return parseXMesh(text.data(), (int64_t)text.size(), mesh); }

TEST(XMeshFile, ReadsVerticesFacesSubsetsAndTheFrameTransform) {
    MeshData m;
    ASSERT_TRUE(parse(twoMaterialQuad, m));
    EXPECT_EQ(m.vertexCount, 5);
    EXPECT_EQ(m.indexCount, 12);  // the quad becomes two triangles
    ASSERT_EQ(m.subsetCount, 2);
    // Subset 0 holds the one triangle of material 0, subset 1 the other three.
    EXPECT_EQ(m.subsetFirst[0], 0);
    // The material list reads 1, 0, 1, so only the second face, 3;0,3,4, belongs to material 0.
    // Its indices still come first, because subsets are ordered by material and not by face.
    EXPECT_EQ(m.subsetLength[0], 3);
    EXPECT_EQ(m.subsetFirst[1], 3);
    EXPECT_EQ(m.subsetLength[1], 9);
    const uint32_t material0[3] = {0, 3, 4};
    EXPECT_EQ(0, memcmp(m.indices, material0, sizeof material0));
    // The frame lifts everything by 2; vertex order and coordinates stay the file's.
    EXPECT_FLOAT_EQ(m.vertices[4 * 5 + 0], -3.0f);
    EXPECT_FLOAT_EQ(m.vertices[4 * 5 + 1], 2.5f);
    EXPECT_FLOAT_EQ(m.vertices[4 * 5 + 2], 0.25f);
    EXPECT_FLOAT_EQ(m.vertices[2 * 5 + 3], 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[4 * 5 + 4], 0.5f);
    float extents[3];
    // Extents are the largest absolute coordinate on each axis, not the width: x runs from -3 to 1
    // and gives 3.
    meshExtents(m, extents);
    EXPECT_FLOAT_EQ(extents[0], 3.0f);
    EXPECT_FLOAT_EQ(extents[1], 3.0f);
    EXPECT_FLOAT_EQ(extents[2], 0.25f);
    freeMeshData(m);
}

// Changes the first match only. A pattern that is not found fails the test, so an edit to the mesh
// text cannot silently turn a broken case into a good one.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string s = text;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(XMeshFile, RefusesBrokenFilesWithoutReadingPastThem) {
    const std::string good = twoMaterialQuad;
    // Leading spaces tell the two counts of 5 apart: the vertex count is indented by two, the
    // texture coordinate count by three.
    const std::string broken[] = {
        "",
        "xof 0303bin 0032",                          // binary form
        good.substr(0, good.size() / 2),             // cut in the middle
        replaced(good, "3;0,3,4;,", "3;0,3,9;,"),    // vertex index past the end
        replaced(good, "  5;\n  0.0", "  99999999;\n  0.0"),  // more vertices than there are
        replaced(good, "   1,\n   0,", "   1,\n   7,"),        // material past the list
        replaced(good, "   5;\n   0.0;0.0;,", "   4;\n   0.0;0.0;,"),  // texture coordinates short
        replaced(good, "4;0,1,2,3;,", "2;0,1;,"),    // a face of two corners
        replaced(good, "0.0;0.0;0.0;,", "0.0;zz;0.0;,"),
    };
    for (const std::string& text : broken) {
        MeshData m;
        EXPECT_FALSE(parse(text, m)) << text.substr(0, 60);
        // A refused parse must leave nothing allocated, which is why no freeMeshData follows.
        EXPECT_EQ(m.vertices, nullptr);
        EXPECT_EQ(m.vertexCount, 0);
    }
}

TEST(XMeshFile, MissingFileLeavesTheMeshEmpty) {
    MeshData m;
    EXPECT_FALSE(loadXMeshFile("/nonexistent/leg.x", m));
    EXPECT_EQ(m.vertexCount, 0);
}

TEST(InBetweenFrames, BlendPairsVertexIWithVertexI) {
    MeshData a, b;
    ASSERT_TRUE(parse(twoMaterialQuad, a));
    ASSERT_TRUE(parse(replaced(twoMaterialQuad, "-3.0;0.5;0.25;;", "5.0;-1.5;4.25;;"), b));
    // b's texture coordinates differ; the blend keeps a's.
    b.vertices[4 * 5 + 3] = 0.9f;
    MeshData mid;
    ASSERT_TRUE(blendMeshFrames(a, b, mid));
    EXPECT_EQ(mid.vertexCount, 5);
    // Vertex 4 is the midpoint of the two poses: x is (-3 + 5) / 2 = 1 and z is (0.25 + 4.25) / 2
    // = 2.25.
    EXPECT_FLOAT_EQ(mid.vertices[4 * 5 + 0], 1.0f);
    EXPECT_FLOAT_EQ(mid.vertices[4 * 5 + 1], 1.5f);  // (2.5 + 0.5) / 2
    EXPECT_FLOAT_EQ(mid.vertices[4 * 5 + 2], 2.25f);
    // Averaging the texture coordinate as well would give 0.7 here.
    EXPECT_FLOAT_EQ(mid.vertices[4 * 5 + 3], 0.5f);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(mid.vertices[i * 5 + k], a.vertices[i * 5 + k]);
    EXPECT_EQ(mid.subsetCount, a.subsetCount);
    EXPECT_EQ(0, memcmp(mid.indices, a.indices, a.indexCount * sizeof(uint32_t)));
    // The source meshes are untouched.
    EXPECT_FLOAT_EQ(a.vertices[4 * 5 + 0], -3.0f);
    freeMeshData(mid);

    // A pose with another vertex count makes no frame.
    MeshData none;
    // This copy shares a's arrays and differs only in its count, so it must not be freed; freeing
    // a releases them once.
    MeshData shortMesh = a;
    shortMesh.vertexCount = 4;
    EXPECT_FALSE(blendMeshFrames(a, shortMesh, none));
    EXPECT_EQ(none.vertexCount, 0);
    freeMeshData(a);
    freeMeshData(b);
}

TEST(ModelTable, BuildsTheTenFramesAndExtentsWithoutADevice) {
    static MeshData meshes[modelSlotCount];
    // The array is static and outlives the test, so a repeated run in one process has to start
    // from empty slots.
    for (MeshData& m : meshes) m = MeshData{};
    // Two poses of the walk cycle; the other walk poses are missing.
    ASSERT_TRUE(parse(twoMaterialQuad, meshes[17]));
    ASSERT_TRUE(parse(replaced(twoMaterialQuad, "-3.0;0.5;0.25;;", "5.0;-1.5;4.25;;"), meshes[18]));
    buildModelTable(meshes);
    EXPECT_FLOAT_EQ(modelExtents[17][0], 3.0f);
    EXPECT_FLOAT_EQ(modelExtents[18][2], 4.25f);
    // 47 = (17, 18) exists; 50 = (20, 17) has no partner and stays empty.
    EXPECT_FLOAT_EQ(modelExtents[47][0], 1.0f);
    EXPECT_FLOAT_EQ(modelExtents[47][2], 2.25f);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(modelExtents[50][k], 0.0f);
        EXPECT_EQ(modelExtents[0][k], 0.0f);
    }
    for (const MeshData& m : meshes) EXPECT_EQ(m.vertices, nullptr);  // ownership taken
}

}  // namespace
