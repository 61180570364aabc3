#pragma once
// The OpenGL side of the renderer: the shader that stands in for the fixed
// function stages, the 640 x 480 picture the frame is drawn into, and the
// stream of vertices that the renderer's own primitives go through.
#include <cstdint>

#include "render/transforms.h"

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;

// Position, ARGB colour, one texture coordinate: the engine's own primitives.
struct StreamVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(StreamVertex) == 24, "uploaded as they are");

enum PrimitiveKind : int32_t { PrimTriangles = 0, PrimLines = 1 };

bool rendererReady();

// The picture the frame is drawn into; presentPicture scales it into the window.
void beginPicture(uint32_t clearArgb);
void presentPicture();
// Reads the 640 x 480 picture being drawn, rows from the top, bytes R, G, B,
// A; after presentPicture the window's buffer may hold anything.
void readPicture(uint8_t* rgba);

// Per-draw state; each change first flushes the vertices streamed so far.
void setWorldMatrix(const Mat4& m);
void setViewMatrix(const Mat4& m);
void setProjectionMatrix(const Mat4& m);
// False when a sphere in world space lies wholly outside the view volume of
// the current view and projection: nothing of it would be drawn.
bool sphereMayBeSeen(float x, float y, float z, float radius);
// Pre-transformed screen pixels: view and projection map (x, y) to the picture.
void beginScreenSpace();
void setFog(bool on, uint32_t argb);
void setFogRange(float start, float end);
void clearDepth();
// Puts what is drawn next on the far plane, behind everything already drawn
// and everything drawn later (depth equal to the cleared value).
void setAtFarPlane(bool on);
// Binds a GL array texture and the layer drawn from it (name 0 for none:
// vertex colour alone). opaque: every texel of the layer has alpha 255, so
// meshes drawn with it need no blending. Another layer of the texture bound
// already costs no change of the fragment stage's state.
void bindTextureName(uint32_t name, bool opaque = false, int layer = 0);
bool boundTextureOpaque();

// Appends vertices to the stream; drawn at the next state change or flush.
void streamVertices(PrimitiveKind kind, const StreamVertex* v, int count);
void flushStream();

// Counts the pixels the fragment stage runs for from the start to the stop
// (the driver's pipeline statistics), for measurements. Start returns false
// and stop 0 when the driver keeps no such count.
bool startCountingShadedPixels();
uint64_t stopCountingShadedPixels();

// Drawing from vertex buffers owned by others.
struct MeshBuffers {
    uint32_t vertexArray;
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
    bool opaqueColours;  // every vertex's alpha is 255 (meshes without colours are white)
};
// 20-byte vertices (position, texture coordinate) with 32-bit indices.
bool createMeshBuffers(MeshBuffers& mesh, const float* vertices, int32_t vertexCount, const uint32_t* indices,
                       int32_t indexCount);
// 24-byte vertices (position, colour, texture coordinate), no indices.
bool createColouredBuffers(MeshBuffers& mesh, const void* vertices, int32_t vertexCount);
void releaseMeshBuffers(MeshBuffers& mesh);
void drawMeshRange(const MeshBuffers& mesh, int32_t firstIndex, int32_t indexCount);
void drawColouredTriangles(const MeshBuffers& mesh, int32_t firstVertex, int32_t vertexCount);

// Draw calls since the counter was last reset (for the benchmarks).
extern int32_t drawCallCount;
