#pragma once
// The OpenGL side of the renderer: the shader that stands in for the fixed
// function stages, the picture the frame is drawn into, and the stream of
// vertices that the renderer's own primitives go through.
#include <cstdint>

#include "render/transforms.h"

// The picture's own units: 2D drawing is given in 640 x 480 picture pixels
// whatever the window's size.
constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;
// The picture is drawn at the size it has in the window (the largest 4:3
// rectangle of it), up to this; a larger window gets this size scaled up.
constexpr int maxPictureWidth = 2880;
constexpr int maxPictureHeight = 2160;

// Position, ARGB colour, one texture coordinate: the engine's own primitives.
struct StreamVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(StreamVertex) == 24, "uploaded as they are");

enum PrimitiveKind : int32_t { PrimTriangles = 0, PrimLines = 1 };

bool rendererReady();

// The picture the frame is drawn into, at the size it has in the window (a
// framebuffer of its own with the depth; the window has none): begin clears
// it (each clear made when first needed: the colour before the first
// drawing or reading, the depth before the first 3D drawing), present
// copies it into the window, the bars beside it in its clear colour, and
// shows it.
void beginPicture(uint32_t clearArgb);
void presentPicture();
// A present can be held, so that the rasteriser draws the picture while the
// program goes on (the frames between ticks: a tick never waits for one).
// While held, presentPicture() gives the picture's last draws to the driver
// with a fence after them and leaves the swap to showHeldPicture(); a
// picture still held when the next is presented is shown first.
void setPresentHeld(bool held);
// True from a held present until its show.
bool pictureHeld();
// Waits at most waitMicros (0: not at all) for the rasteriser to finish the
// held picture; true when it has, or when nothing is held.
bool heldPictureDrawn(int64_t waitMicros);
// Shows the held picture: copies it into the window (made here, not at the
// present, since the copy waits until the picture is drawn) and swaps.
void showHeldPicture();
// The copy alone, ahead of the show: the window's buffer then holds what it will show.
void fillWindowWithHeldPicture();
// The size of the picture being drawn in its own pixels (640 x 480 before
// the first picture).
int picturePixelWidth();
int picturePixelHeight();
// Reads the picture being drawn (picturePixelWidth x picturePixelHeight),
// rows from the top, bytes R, G, B, A; after presentPicture the window's
// buffer may hold anything.
void readPicture(uint8_t* rgba);

// The 3D scene drawn smaller than the picture: from the begin on, drawing
// goes to a scene picture of `percent` % of the picture's width and height
// (clamped to 25..100; 100 draws straight into the picture and the end does
// nothing), cleared to the picture's clear colour; the end scales it over the
// whole picture, smoothly (at exactly half the size each of its pixels
// becomes two by two, unfiltered), and drawing goes to the picture again. A
// software rasteriser shades a quarter of the pixels at 50 %.
void beginScenePicture(int percent);
void endScenePicture();
// The size of what is being drawn into: the picture, or the scene picture
// between its begin and end. Depth read-backs, scissors and picture spots
// count in its pixels.
int targetWidth();
int targetHeight();

// Per-draw state; each change first flushes the vertices streamed so far.
void setWorldMatrix(const Mat4& m);
void setViewMatrix(const Mat4& m);
void setProjectionMatrix(const Mat4& m);
// False when a sphere in world space lies wholly outside the view volume of
// the current view and projection: nothing of it would be drawn.
bool sphereMayBeSeen(float x, float y, float z, float radius);
// Pre-transformed screen pixels: view and projection map (x, y) in the
// picture's 640 x 480 units to the picture, whatever its size. A picture
// wider than 4:3 (a wide display's full screen) is 480 units high and
// screenUnitsWide() across, with the 640 units in its middle: wideMargin()
// units on either side.
void beginScreenSpace();
float screenUnitsWide();
float wideMargin();
// Moves what is drawn in 2D next by `units` to the right of the middle
// (-wideMargin(): to the left edge, +wideMargin(): to the right), until the
// next shift or beginScreenSpace; for the pieces that keep to a corner.
void setScreenShift(float units);
void setFog(bool on, uint32_t argb);
void setFogRange(float start, float end);
// The depth of what is being drawn into back to the far plane (the picture's
// when 3D drawing next needs it).
void clearDepth();
// On: what is drawn next passes the depth test only where it is strictly
// nearer, so what is there already keeps a pixel of the same depth. Drawing
// backwards with ties kept gives the picture of drawing forwards without.
void setDepthTiesKept(bool on);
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
// Hands what is drawn so far to the driver to be drawn now: a software
// rasteriser then draws it on its own threads while the rest of the picture
// is given, instead of waiting for the picture to be presented.
void startRasterising();

// Reads the depth of what is being drawn into (targetWidth x targetHeight), rows from the top, as 32-bit
// fractions of the way to the far plane: farPlaneDepth where nothing was
// drawn since the clear. Waits for the drawing so far to finish.
constexpr uint32_t farPlaneDepth = 0xFFFFFFFFu;
void readPictureDepth(uint32_t* depth);
// A picture drawn between ticks must not hold up the next tick by waiting
// for the rasteriser: the latest moment (clockMicros) it may wait for it,
// 0 for no limit (the default).
void setRasteriserWaitLimit(int64_t untilMicros);
// readPictureDepth, if the rasteriser has finished the drawing so far by
// the limit; false, and nothing read, if it has not.
bool readPictureDepthInTime(uint32_t* depth);
// How long the picture being drawn has waited for the rasteriser in
// readPictureDepthInTime.
int64_t pictureRasteriserWait();
// Limits what is drawn next to the pixels x1 <= x < x2 and y1 <= y < y2
// (rows from the top) of what is being drawn into; off: all of it again.
void setPictureScissor(bool on, int x1 = 0, int y1 = 0, int x2 = pictureWidth, int y2 = pictureHeight);
// Where a point of the world falls in what is being drawn into, with the
// current view and projection (world matrix aside): pixel x and y from the top left and the
// depth as readPictureDepth gives it. False when it lies behind the eye.
bool pictureSpot(float x, float y, float z, float* px, float* py, uint32_t* depth);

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
    int32_t triangleVertices;  // coloured buffers: the vertices of whole triangles
};
// 20-byte vertices (position, texture coordinate) with 32-bit indices.
bool createMeshBuffers(MeshBuffers& mesh, const float* vertices, int32_t vertexCount, const uint32_t* indices,
                       int32_t indexCount);
// 24-byte vertices (position, colour, texture coordinate), three to a
// triangle. With `backwards` (room for vertexCount indices, written here) the
// mesh also gets indices that list the triangles from the last to the first.
bool createColouredBuffers(MeshBuffers& mesh, const void* vertices, int32_t vertexCount,
                           uint32_t* backwards = nullptr);
void releaseMeshBuffers(MeshBuffers& mesh);
void drawMeshRange(const MeshBuffers& mesh, int32_t firstIndex, int32_t indexCount);
void drawColouredTriangles(const MeshBuffers& mesh, int32_t firstVertex, int32_t vertexCount);
// The same triangles from the last to the first.
void drawColouredTrianglesBackwards(const MeshBuffers& mesh, int32_t firstVertex, int32_t vertexCount);

// Draws a small triangle in every state the renderer draws in (programs,
// textures with and without mipmaps, blending, depth tests, the picture and
// a scene picture), so that a driver that builds its code for each state as
// it is first met (a software rasteriser does) builds it now, at start-up,
// instead of in a frame of a match. The picture is left undrawn: the next
// begins it again.
void warmUpDrawStates();

// Draw calls since the counter was last reset (for the benchmarks).
extern int32_t drawCallCount;
