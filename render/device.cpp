#include "render/device.h"
#include "platform/clock.h"

#include <SDL.h>

#include <cstddef>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "platform/message_box.h"
#include "render/gl_api.h"
#include "render/renderer.h"
#include "window/window.h"

int32_t drawCallCount = 0;

namespace {

// Streamed vertices between two state changes; large enough that one
// full-screen text or the effect pool never splits a batch.
constexpr int streamCapacity = 8192;
// The GL buffer takes several batches one after the other and is orphaned
// only when full: orphaning on every batch makes the driver hand out (and,
// with a software rasteriser, clear) a fresh buffer dozens of times a frame.
constexpr int streamBufferVertices = streamCapacity * 8;

// One program per combination of texture and fog, so that the software
// rasteriser runs a straight fragment shader with no uniform branches: most
// of a frame's time is spent shading pixels. Each program remembers what it
// was last given and is brought up to date only when it is used.
// White: the vertices carry no colour (meshes), so none is passed on to be
// interpolated for every pixel.
enum ProgramFlags : int { ProgramTextured = 1, ProgramFogged = 2, ProgramWhite = 4, programCount = 8 };

struct Program {
    GLuint id;
    GLint uWorldView, uProjection, uFogColour, uFogRange, uTexture, uAtFarPlane, uLayer;
    uint32_t matrixSerial;  // the device's serial of the matrices uploaded, 0: none yet
    uint32_t fogArgb;
    float fogStart, fogEnd;
    int atFarPlane;  // -1: not uploaded yet
    int layer;       // -1: not uploaded yet
};

struct Device {
    bool ready;
    Program programs[programCount];
    int currentProgram;  // -1 before the first draw of a picture
    bool atFarPlane;
    bool screenSpace;      // 2D: no depth test, everything lies on the near plane
    bool depthTestOn;      // as the GL has it
    bool blendOn;          // as the GL has it
    bool boundOpaque;      // every texel of the bound texture has alpha 255 (true for none)
    // The picture is drawn at the size it has in the window (up to the
    // largest picture) into a picture framebuffer of its own and copied into
    // the window when presented. The window has no depth buffer: a software
    // rasteriser copies and scales a plain texture into a framebuffer without
    // one several times faster than into one with it, and the 3D drawing has
    // the picture's depth. Two framebuffers share the picture's colour: one
    // with the depth for 3D drawing, one without for the scaled-up scene and
    // the 2D drawing, which never test depth.
    int pictureWide, pictureHigh;
    GLuint pictureFramebuffer, pictureDepthFramebuffer, pictureColour, pictureDepth;
    int framebufferWide, framebufferHigh;
    // Where the picture is drawn: the picture framebuffer (0: the window,
    // when none could be made) and the corner of the picture in it; which of
    // the two picture framebuffers is bound.
    GLuint drawFramebuffer;
    int drawLeft, drawBottom;
    GLuint boundPicture;
    bool framebufferFailed;  // told once
    // The smaller scene picture, made when first wanted at the size wanted
    // (its filtered scaling would read past a smaller part's edge), and
    // whether drawing goes there.
    GLuint sceneFramebuffer, sceneColour, sceneDepth;
    int sceneWidth, sceneHeight;
    bool sceneBound, sceneFailed;
    int targetWidth, targetHeight;  // of what is being drawn into
    int targetLeft, targetBottom;   // its corner in the framebuffer bound
    uint32_t clearArgb;             // the picture's clear colour
    // The picture's clears not made yet: each is made when something first
    // needs it, so that a frame does not fill every pixel of the window's
    // colour and depth only to cover them again. The scaled-up scene covers
    // every pixel of a window it fills; the HUD over it never tests depth.
    bool colourClearPending, depthClearPending;
    bool scissorOn;  // as the GL has it
    GLuint streamArray, streamBuffer;
    Mat4 world, view, projection;
    uint32_t matrixSerial;  // grows with every matrix change
    GLuint boundTexture;
    int boundLayer;
    bool fogOn;
    uint32_t fogArgb;
    float fogStart, fogEnd;
    StreamVertex stream[streamCapacity];
    int streamCount;
    int streamBufferUsed;  // vertices of the GL buffer written since it was last orphaned
    PrimitiveKind streamKind;
};

Device device;

// A held present: the picture's last draws are given to the driver with a
// fence after them, and the swap waits for showHeldPicture().
bool presentHeld = false;
GLsync heldPicture = nullptr;
// The latest moment a picture may wait for the rasteriser (0: no limit), and how long it has.
int64_t rasteriserWaitLimit = 0;
int64_t rasteriserWaited = 0;
// The last hand-over, fenced: the next is made only once the rasteriser has
// drawn it. The driver keeps only a few hand-overs waiting and makes the
// next one wait for room, and a frame drawn between ticks must not wait for
// the rasteriser; what is given meanwhile goes with the next hand-over.
GLsync lastHandOver = nullptr;

// A driver's timed wait on a fence may end milliseconds after its time
// on busy cores (a software rasteriser's threads hold them): the fence is
// asked without waiting, between short sleeps on the clock, until `until`.
constexpr int64_t fencePollMicros = 250;
bool fenceSignalledBy(GLsync fence, int64_t until) {
    for (;;) {
        GLenum r = glClientWaitSync(fence, 0, 0);
        // A lost context or a bad fence will never be signalled: nothing is left to wait for.
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED || r == GL_WAIT_FAILED) return true;
        int64_t now = clockMicros();
        if (now >= until) return false;
        sleepUntilMicros(now + fencePollMicros < until ? now + fencePollMicros : until);
    }
}

void forgetHeldFence() {
    if (heldPicture) glDeleteSync(heldPicture);
    heldPicture = nullptr;
}

// The query counting shaded pixels, and whether the driver has one (-1: not asked yet).
GLuint shadedQuery = 0;
int statisticsKnown = -1;

const char* vertexShaderText = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform int uAtFarPlane;
#ifndef WHITE
out vec4 vColour;
#endif
#ifdef TEXTURED
uniform float uLayer;
out vec2 vUv;
flat out float vLayer;
#endif
#ifdef FOGGED
uniform vec2 uFogRange;
out float vFog;
#endif
void main() {
    vec4 eye = uWorldView * vec4(aPosition, 1.0);
    vec4 clip = uProjection * eye;
    // The scene's depth runs 0..w; OpenGL's clip space wants -w..w.
    clip.z = 2.0 * clip.z - clip.w;
    if (uAtFarPlane != 0) clip.z = clip.w;
    gl_Position = clip;
#ifndef WHITE
    vColour = aColour;
#endif
#ifdef TEXTURED
    vUv = aUv;
    vLayer = uLayer;
#endif
#ifdef FOGGED
    vFog = clamp((uFogRange.y - eye.z) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
#endif
}
)";

const char* fragmentShaderText = R"(
#ifndef WHITE
in vec4 vColour;
#endif
#ifdef TEXTURED
in vec2 vUv;
flat in float vLayer;
uniform sampler2DArray uTexture;
#endif
#ifdef FOGGED
in float vFog;
uniform vec3 uFogColour;
#endif
out vec4 fragColour;
void main() {
#ifdef WHITE
    vec4 c = vec4(1.0);
#else
    vec4 c = vColour;
#endif
#ifdef TEXTURED
    c *= texture(uTexture, vec3(vUv, vLayer));
#endif
#ifdef FOGGED
    c.rgb = mix(uFogColour, c.rgb, vFog);
#endif
    fragColour = c;
}
)";

// The copy of a picture into a rectangle of another, scaled: two triangles
// over the whole viewport, their corners from the vertex's number, and the
// plain texture read, which a software rasteriser runs as a row copy.
const char* copyVertexText = R"(
out vec2 vUv;
void main() {
    int i = gl_VertexID;
    vec2 corner = vec2((i == 1 || i == 4 || i == 5) ? 1.0 : 0.0, (i == 2 || i == 3 || i == 5) ? 1.0 : 0.0);
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* copyFragmentText = R"(
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColour;
void main() { fragColour = texture(uPicture, vUv); }
)";
GLuint copyProgram = 0;

GLuint compileShader(GLenum kind, int flags, const char* text) {
    const char* parts[5] = {"#version 330 core\n", (flags & ProgramTextured) ? "#define TEXTURED\n" : "",
                            (flags & ProgramFogged) ? "#define FOGGED\n" : "", (flags & ProgramWhite) ? "#define WHITE\n" : "",
                            text};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 5, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        fprintf(stderr, "renderer: shader does not compile: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool buildProgram(int flags) {
    Program& p = device.programs[flags];
    GLuint vs = compileShader(GL_VERTEX_SHADER, flags, vertexShaderText);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, flags, fragmentShaderText);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        fprintf(stderr, "renderer: shader program does not link\n");
        return false;
    }
    p.uWorldView = glGetUniformLocation(p.id, "uWorldView");
    p.uProjection = glGetUniformLocation(p.id, "uProjection");
    p.uFogColour = glGetUniformLocation(p.id, "uFogColour");
    p.uFogRange = glGetUniformLocation(p.id, "uFogRange");
    p.uTexture = glGetUniformLocation(p.id, "uTexture");
    p.uAtFarPlane = glGetUniformLocation(p.id, "uAtFarPlane");
    p.uLayer = glGetUniformLocation(p.id, "uLayer");
    p.layer = -1;
    p.matrixSerial = 0;
    p.atFarPlane = -1;
    p.fogStart = p.fogEnd = -1.0f;
    p.fogArgb = 0;
    glUseProgram(p.id);
    if (p.uTexture >= 0) glUniform1i(p.uTexture, 0);
    if (p.uFogColour >= 0) glUniform3f(p.uFogColour, 0, 0, 0);
    return true;
}

bool buildCopyProgram() {
    GLuint vs = compileShader(GL_VERTEX_SHADER, 0, copyVertexText);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, 0, copyFragmentText);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    copyProgram = glCreateProgram();
    glAttachShader(copyProgram, vs);
    glAttachShader(copyProgram, fs);
    glLinkProgram(copyProgram);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(copyProgram, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glUseProgram(copyProgram);
    glUniform1i(glGetUniformLocation(copyProgram, "uPicture"), 0);
    return true;
}

bool buildPrograms() {
    for (int flags = 0; flags < programCount; flags++)
        if (!buildProgram(flags)) return false;
    if (!buildCopyProgram()) return false;
    device.currentProgram = -1;
    return true;
}

// A framebuffer of a colour texture (filtered when scaled) and a depth buffer of the given size.
bool buildFramebuffer(GLuint& framebuffer, GLuint& colour, GLuint& depth, int width, int height) {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    // Bytes B, G, R, A (the words' order given with the bytes): the one
    // layout a software rasteriser copies and scales on its fast path.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Deletes what buildFramebuffer made, whichever parts of it exist.
static void releaseFramebuffer(GLuint& framebuffer, GLuint& colour, GLuint& depth) {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colour) glDeleteTextures(1, &colour);
    if (depth) glDeleteRenderbuffers(1, &depth);
    framebuffer = colour = depth = 0;
}

void releasePictureFramebuffer() {
    if (device.pictureFramebuffer) glDeleteFramebuffers(1, &device.pictureFramebuffer);
    device.pictureFramebuffer = 0;
    releaseFramebuffer(device.pictureDepthFramebuffer, device.pictureColour, device.pictureDepth);
    device.framebufferWide = device.framebufferHigh = 0;
}

bool buildPictureFramebuffer(int width, int height) {
    releasePictureFramebuffer();
    device.framebufferWide = width;
    device.framebufferHigh = height;
    if (!buildFramebuffer(device.pictureDepthFramebuffer, device.pictureColour, device.pictureDepth, width, height))
        return false;
    glGenFramebuffers(1, &device.pictureFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, device.pictureFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, device.pictureColour, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Binds the picture framebuffer with the depth (3D drawing) or without it.
void usePictureFramebuffer(bool depth) {
    if (device.sceneBound || device.drawFramebuffer == 0) return;
    GLuint wanted = depth ? device.pictureDepthFramebuffer : device.pictureFramebuffer;
    if (device.boundPicture == wanted) return;
    glBindFramebuffer(GL_FRAMEBUFFER, wanted);
    device.boundPicture = wanted;
}

// Draws the texture over the rectangle of the framebuffer bound, every
// pixel replaced: sharp copies its texels unfiltered (a copy of the same
// size, or each texel over two by two pixels), otherwise it is filtered.
// The draw states it changes are left for the next draw to set again.
void copyPicture(GLuint texture, int left, int bottom, int width, int height, bool sharp) {
    glViewport(left, bottom, width, height);
    glDisable(GL_SCISSOR_TEST);
    device.scissorOn = false;
    glDisable(GL_DEPTH_TEST);
    device.depthTestOn = false;
    glDisable(GL_BLEND);
    device.blendOn = false;
    glDisable(GL_CULL_FACE);
    glUseProgram(copyProgram);
    device.currentProgram = -1;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = sharp ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindVertexArray(device.streamArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, device.boundTexture);
    glEnable(GL_CULL_FACE);
}

void setClearColour(uint32_t argb) {
    glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 (argb >> 24) / 255.0f);
}

// Makes the picture's pending clears that are needed now (the depth only
// when asked for), over the whole framebuffer whatever the scissor.
void settlePictureClears(bool depthToo) {
    if (device.sceneBound) return;
    GLbitfield bits = device.colourClearPending ? GL_COLOR_BUFFER_BIT : 0;
    if (depthToo && device.depthClearPending) bits |= GL_DEPTH_BUFFER_BIT;
    if (bits == 0) return;
    if (bits & GL_DEPTH_BUFFER_BIT) usePictureFramebuffer(true);
    if (device.scissorOn) glDisable(GL_SCISSOR_TEST);
    setClearColour(device.clearArgb);
    glClear(bits);
    if (device.scissorOn) glEnable(GL_SCISSOR_TEST);
    if (bits & GL_COLOR_BUFFER_BIT) device.colourClearPending = false;
    if (bits & GL_DEPTH_BUFFER_BIT) device.depthClearPending = false;
}

void releaseScenePicture() {
    releaseFramebuffer(device.sceneFramebuffer, device.sceneColour, device.sceneDepth);
    device.sceneWidth = device.sceneHeight = 0;
}

bool buildScenePicture(int width, int height) {
    releaseScenePicture();
    device.sceneWidth = width;
    device.sceneHeight = height;
    bool complete = buildFramebuffer(device.sceneFramebuffer, device.sceneColour, device.sceneDepth, width, height);
    device.boundPicture = device.drawFramebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, device.sceneBound ? device.sceneFramebuffer : device.drawFramebuffer);
    if (!complete) fprintf(stderr, "renderer: no scene picture of its own; the scene is drawn at full size\n");
    return complete;
}

void setStreamLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), (void*)offsetof(StreamVertex, x));
    glEnableVertexAttribArray(1);
    // ARGB words are bytes B, G, R, A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex),
                          (void*)offsetof(StreamVertex, colour));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), (void*)offsetof(StreamVertex, u));
}

void buildStream() {
    glGenVertexArrays(1, &device.streamArray);
    glBindVertexArray(device.streamArray);
    glGenBuffers(1, &device.streamBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, device.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)streamBufferVertices * sizeof(StreamVertex), nullptr, GL_STREAM_DRAW);
    device.streamBufferUsed = 0;
    setStreamLayout();
}

void setFixedStates() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Faces that turn counter-clockwise on the screen are the backs and are
    // culled; the picture is not mirrored on its way to the window, so the
    // same faces turn counter-clockwise in OpenGL's window coordinates too.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    device.depthTestOn = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    device.blendOn = true;
    glViewport(0, 0, pictureWidth, pictureHeight);
    device.world = device.view = device.projection = identityMatrix();
    device.matrixSerial = 1;
    device.fogStart = 5.0f;
    device.fogEnd = 70.0f;
    device.fogOn = false;
    device.atFarPlane = false;
    device.screenSpace = false;
    device.boundOpaque = true;
}

void matricesChanged() { device.matrixSerial++; }

// Brings the GL up to the draw state: the program for the bound texture and
// the fog, its uniforms, the depth test and the blending.
void prepareDraw(bool blend, bool white = false) {
    // 2D drawing leaves the depth test off and the depth buffer untouched.
    usePictureFramebuffer(!device.screenSpace);
    settlePictureClears(!device.screenSpace);
    int flags = (device.boundTexture != 0 ? ProgramTextured : 0) | (device.fogOn ? ProgramFogged : 0) |
                (white ? ProgramWhite : 0);
    Program& p = device.programs[flags];
    if (flags != device.currentProgram) {
        glUseProgram(p.id);
        device.currentProgram = flags;
    }
    if (p.matrixSerial != device.matrixSerial) {
        Mat4 worldView = multiplyMatrix(device.world, device.view);
        // Row-vector matrices read column-major are the transposes GLSL multiplies on the left.
        glUniformMatrix4fv(p.uWorldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(p.uProjection, 1, GL_FALSE, &device.projection.m[0][0]);
        p.matrixSerial = device.matrixSerial;
    }
    if (flags & ProgramFogged) {
        if (p.fogArgb != device.fogArgb) {
            uint32_t argb = device.fogArgb;
            glUniform3f(p.uFogColour, ((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f,
                        (argb & 255) / 255.0f);
            p.fogArgb = argb;
        }
        if (p.fogStart != device.fogStart || p.fogEnd != device.fogEnd) {
            glUniform2f(p.uFogRange, device.fogStart, device.fogEnd);
            p.fogStart = device.fogStart;
            p.fogEnd = device.fogEnd;
        }
    }
    // The layer goes to the vertex stage, which passes it on unchanged: a new
    // layer leaves the fragment stage's state as it is.
    if ((flags & ProgramTextured) && p.layer != device.boundLayer) {
        glUniform1f(p.uLayer, (float)device.boundLayer);
        p.layer = device.boundLayer;
    }
    int far = device.atFarPlane ? 1 : 0;
    if (p.atFarPlane != far) {
        glUniform1i(p.uAtFarPlane, far);
        p.atFarPlane = far;
    }
    // Screen-space drawing lies on the near plane and always passes the test
    // (no 3D drawing after it relies on its depth: the weapon pictures clear
    // the depth first); without the test the depth buffer is not touched.
    bool depthTest = !device.screenSpace;
    if (depthTest != device.depthTestOn) {
        if (depthTest) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        device.depthTestOn = depthTest;
    }
    // Opaque source pixels replace what is under them either way; without
    // blending the rasteriser need not read the picture back.
    if (blend != device.blendOn) {
        if (blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        device.blendOn = blend;
    }
}

}  // namespace

bool rendererReady() { return device.ready; }

bool createRendererDevice() {
    if (device.ready) return true;
    if (SDL_GL_GetCurrentContext() == nullptr) {
        errorBox("ERROR", "Direct3Dの作成に失敗しました");
        return false;
    }
    int major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    bool ok = (major > 3 || (major == 3 && minor >= 3)) && buildPrograms();
    if (!ok) {
        fprintf(stderr, "renderer: OpenGL %d.%d, 3.3 core needed\n", major, minor);
        errorBox("ERROR", "Direct3Dの初期化に失敗しました");
        return false;
    }
    buildStream();
    setFixedStates();
    device.ready = true;
    return true;
}

void releaseRendererDevice() {
    forgetHeldFence();
    if (lastHandOver) glDeleteSync(lastHandOver);
    lastHandOver = nullptr;
    if (shadedQuery) glDeleteQueries(1, &shadedQuery);
    shadedQuery = 0;
    statisticsKnown = -1;
    for (const Program& p : device.programs)
        if (p.id) glDeleteProgram(p.id);
    if (copyProgram) glDeleteProgram(copyProgram);
    copyProgram = 0;
    if (device.streamBuffer) glDeleteBuffers(1, &device.streamBuffer);
    if (device.streamArray) glDeleteVertexArrays(1, &device.streamArray);
    releasePictureFramebuffer();
    releaseScenePicture();
    memset(&device, 0, sizeof device);
}

namespace {

// Makes the target what drawing goes to and sets the viewport over it.
void setTarget(int left, int bottom, int width, int height) {
    device.targetLeft = left;
    device.targetBottom = bottom;
    device.targetWidth = width;
    device.targetHeight = height;
    glViewport(left, bottom, width, height);
}

}  // namespace

void beginPicture(uint32_t clearArgb) {
    // A held picture is in the buffer this one is drawn into: shown first.
    if (heldPicture) showHeldPicture();
    rasteriserWaited = 0;
    int dw, dh, vx, vy, vw, vh;
    drawableSize(&dw, &dh);
    pictureViewport(&vx, &vy, &vw, &vh);
    if (vw < 1 || vh < 1) vx = vy = 0, vw = pictureWidth, vh = pictureHeight;
    // The viewport's y counts from the top of the window, OpenGL's from the bottom.
    int bottom = dh - vy - vh;
    int wide = vw, high = vh;
    if (vw > maxPictureWidth || vh > maxPictureHeight) {
        // Drawn at the largest size of its shape and scaled over the window when presented.
        double fit = (double)maxPictureWidth / vw < (double)maxPictureHeight / vh ? (double)maxPictureWidth / vw
                                                                                  : (double)maxPictureHeight / vh;
        wide = (int)(vw * fit);
        high = (int)(vh * fit);
    }
    device.pictureWide = wide;
    device.pictureHigh = high;
    bool built = device.framebufferWide == wide && device.framebufferHigh == high;
    if (built || buildPictureFramebuffer(wide, high)) {
        device.drawFramebuffer = device.pictureFramebuffer;
        device.drawLeft = device.drawBottom = 0;
    } else {
        // No framebuffer: the picture straight in the window (the largest,
        // centred), its 3D without a depth buffer.
        if (!device.framebufferFailed) fprintf(stderr, "renderer: no picture framebuffer; 3D is drawn without depth\n");
        device.framebufferFailed = true;
        releasePictureFramebuffer();
        device.drawFramebuffer = 0;
        device.drawLeft = vx + (vw - wide) / 2;
        device.drawBottom = bottom + (vh - high) / 2;
    }
    device.boundPicture = device.drawFramebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, device.drawFramebuffer);
    glDisable(GL_SCISSOR_TEST);
    device.scissorOn = false;
    device.sceneBound = false;
    setTarget(device.drawLeft, device.drawBottom, device.pictureWide, device.pictureHigh);
    device.clearArgb = clearArgb;
    // Others drawing into the window (dialogs) may have left their own
    // program and states behind: the first draw sets them again.
    device.currentProgram = -1;
    glEnable(GL_DEPTH_TEST);
    device.depthTestOn = true;
    glEnable(GL_BLEND);
    device.blendOn = true;
    setClearColour(clearArgb);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    // The whole picture in its clear colour (the bars beside a 4:3 picture
    // too, when presented): a clear of part of it (a scissor) is drawn as a
    // rectangle by a software rasteriser, pixel by pixel, where a whole
    // clear is not. Made when first needed (settlePictureClears).
    glClearStencil(0);
    device.colourClearPending = true;
    device.depthClearPending = true;
    device.streamCount = 0;
}

int picturePixelWidth() { return device.pictureWide > 0 ? device.pictureWide : pictureWidth; }
int picturePixelHeight() { return device.pictureHigh > 0 ? device.pictureHigh : pictureHeight; }

int targetWidth() { return device.targetWidth; }
int targetHeight() { return device.targetHeight; }

void beginScenePicture(int percent) {
    if (!device.ready || device.sceneBound || percent >= 100) return;
    if (percent < 25) percent = 25;
    int width = device.pictureWide * percent / 100, height = device.pictureHigh * percent / 100;
    if (width < 1 || height < 1) return;
    flushStream();
    // One failure is enough: the scene is then drawn at full size from then on.
    if (!device.sceneFailed && (width != device.sceneWidth || height != device.sceneHeight))
        device.sceneFailed = !buildScenePicture(width, height);
    if (device.sceneFailed) return;
    device.sceneBound = true;
    glBindFramebuffer(GL_FRAMEBUFFER, device.sceneFramebuffer);
    setTarget(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    device.scissorOn = false;
    setClearColour(device.clearArgb);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void endScenePicture() {
    if (!device.sceneBound) return;
    flushStream();
    glDisable(GL_SCISSOR_TEST);
    device.scissorOn = false;
    device.sceneBound = false;
    int left = device.drawLeft, bottom = device.drawBottom;
    // The scaled scene covers the whole picture: the picture's colour need
    // not be cleared first when the picture is the whole framebuffer (no
    // bars beside it).
    int frameWide = device.framebufferWide, frameHigh = device.framebufferHigh;
    if (device.drawFramebuffer == 0) drawableSize(&frameWide, &frameHigh);
    if (left == 0 && bottom == 0 && device.pictureWide == frameWide && device.pictureHigh == frameHigh)
        device.colourClearPending = false;
    device.boundPicture = device.drawFramebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, device.drawFramebuffer);
    settlePictureClears(false);
    // At exactly half the size each scene pixel becomes two by two picture
    // pixels: copied, not filtered, it is as sharp as it was drawn, and the
    // software rasteriser fetches one texel a pixel instead of four.
    bool doubled = device.targetWidth * 2 == device.pictureWide && device.targetHeight * 2 == device.pictureHigh;
    copyPicture(device.sceneColour, left, bottom, device.pictureWide, device.pictureHigh, doubled);
    setTarget(left, bottom, device.pictureWide, device.pictureHigh);
}

namespace {

// What the window gets of a finished picture: nothing (drawn straight into
// it), its clear colour alone, or the picture copied in with the bars beside.
enum WindowPart { WindowHasIt, WindowClearOnly, WindowCopy };
WindowPart windowPart = WindowHasIt;
int windowLeft = 0, windowBottom = 0, windowWide = 0, windowHigh = 0;
bool windowOwnSize = true;

// Ends the drawing into the picture and says what the window is to get of it.
void endPictureDrawing() {
    flushStream();
    endScenePicture();
    int vx, vy, vw, vh, dw, dh;
    pictureViewport(&vx, &vy, &vw, &vh);
    drawableSize(&dw, &dh);
    if (vw < 1 || vh < 1) vx = vy = 0, vw = pictureWidth, vh = pictureHeight;
    windowOwnSize = vw == device.pictureWide && vh == device.pictureHigh;
    windowLeft = vx;
    windowBottom = dh - vy - vh;
    windowWide = vw;
    windowHigh = vh;
    if (device.drawFramebuffer != 0 && device.colourClearPending && windowOwnSize) {
        windowPart = WindowClearOnly;
        return;
    }
    // A picture nothing was drawn into is its clear colour.
    settlePictureClears(false);
    windowPart = device.drawFramebuffer == 0 ? WindowHasIt : WindowCopy;
}

// Gives the window what endPictureDrawing said. The copy reads the picture,
// and a software rasteriser makes a read of a picture wait until it is
// drawn: after a held present it is made at the show, once it is.
void fillWindow() {
    if (windowPart == WindowHasIt) return;
    int dw, dh;
    drawableSize(&dw, &dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    device.boundPicture = 0;
    if (windowPart == WindowClearOnly) {
        // Nothing was drawn: the window, bars and all, is the clear colour,
        // without clearing the picture first and copying it.
        setClearColour(device.clearArgb);
        glDisable(GL_SCISSOR_TEST);
        device.scissorOn = false;
        glClear(GL_COLOR_BUFFER_BIT);
        windowPart = WindowHasIt;
        return;
    }
    // The bars beside the picture: the picture's clear colour where it has
    // its own size, black beside one scaled up.
    if (windowLeft > 0 || windowBottom > 0 || windowWide < dw || windowHigh < dh) {
        if (windowOwnSize) setClearColour(device.clearArgb);
        else glClearColor(0, 0, 0, 1);
        glDisable(GL_SCISSOR_TEST);
        device.scissorOn = false;
        glClear(GL_COLOR_BUFFER_BIT);
    }
    copyPicture(device.pictureColour, windowLeft, windowBottom, windowWide, windowHigh, windowOwnSize);
    windowPart = WindowHasIt;
}

}  // namespace

void presentPicture() {
    endPictureDrawing();
    if (!presentHeld || !device.ready) {
        fillWindow();
        swapWindowBuffers();
        return;
    }
    heldPicture = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    // Without a fence the driver cannot say when it is drawn: shown now.
    if (!heldPicture) {
        fillWindow();
        swapWindowBuffers();
    }
}

void setPresentHeld(bool held) { presentHeld = held; }

bool pictureHeld() { return heldPicture != nullptr; }

bool heldPictureDrawn(int64_t waitMicros) {
    if (!heldPicture) return true;
    return fenceSignalledBy(heldPicture, clockMicros() + (waitMicros > 0 ? waitMicros : 0));
}

void fillWindowWithHeldPicture() {
    if (heldPicture) fillWindow();
}

void showHeldPicture() {
    if (!heldPicture) return;
    forgetHeldFence();
    fillWindow();
    swapWindowBuffers();
}

namespace {

// Reads width x height pixels of `format` from the target's corner of the
// framebuffer bound, rows from the top: OpenGL's first row is the bottom one.
void readTargetRows(GLenum format, GLenum type, int bytesPerPixel, void* out) {
    int w = device.targetWidth, h = device.targetHeight;
    GLint framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(device.targetLeft, device.targetBottom, w, h, format, type, out);
    size_t row = (size_t)w * bytesPerPixel;
    static uint8_t swap[maxPictureWidth * 4];
    uint8_t* bytes = (uint8_t*)out;
    for (int y = 0; y < h / 2; y++) {
        uint8_t* top = bytes + (size_t)y * row;
        uint8_t* low = bytes + (size_t)(h - 1 - y) * row;
        memcpy(swap, top, row);
        memcpy(top, low, row);
        memcpy(low, swap, row);
    }
}

}  // namespace

void readPicture(uint8_t* rgba) {
    flushStream();
    endScenePicture();
    settlePictureClears(false);
    device.boundPicture = device.drawFramebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, device.drawFramebuffer);
    readTargetRows(GL_RGBA, GL_UNSIGNED_BYTE, 4, rgba);
}

void readPictureDepth(uint32_t* depth) {
    flushStream();
    if (device.sceneBound) glBindFramebuffer(GL_FRAMEBUFFER, device.sceneFramebuffer);
    usePictureFramebuffer(true);
    settlePictureClears(true);
    readTargetRows(GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, depth);
}

void setRasteriserWaitLimit(int64_t untilMicros) { rasteriserWaitLimit = untilMicros; }

int64_t pictureRasteriserWait() { return rasteriserWaited; }

bool readPictureDepthInTime(uint32_t* depth) {
    if (rasteriserWaitLimit > 0) {
        flushStream();
        int64_t start = clockMicros();
        GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (!drawn) return false;
        glFlush();
        bool done = fenceSignalledBy(drawn, rasteriserWaitLimit);
        glDeleteSync(drawn);
        rasteriserWaited += clockMicros() - start;
        if (!done) return false;
    }
    readPictureDepth(depth);
    return true;
}

void setPictureScissor(bool on, int x1, int y1, int x2, int y2) {
    flushStream();
    device.scissorOn = on;
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // OpenGL counts rows from the bottom.
    glScissor(device.targetLeft + x1, device.targetBottom + device.targetHeight - y2, x2 - x1, y2 - y1);
    glEnable(GL_SCISSOR_TEST);
}

bool pictureSpot(float x, float y, float z, float* px, float* py, uint32_t* depth) {
    Mat4 m = multiplyMatrix(device.view, device.projection);
    float clip[4];
    for (int j = 0; j < 4; j++) clip[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    if (!(clip[3] > 0.0f)) return false;
    *px = (clip[0] / clip[3] * 0.5f + 0.5f) * (float)device.targetWidth;
    *py = (0.5f - clip[1] / clip[3] * 0.5f) * (float)device.targetHeight;
    // The scene's depth runs 0..w (see the vertex stage).
    double d = (double)clip[2] / (double)clip[3];
    if (d < 0.0) d = 0.0;
    if (d > 1.0) d = 1.0;
    *depth = (uint32_t)(d * 4294967295.0);
    return true;
}

void setWorldMatrix(const Mat4& m) {
    flushStream();
    device.world = m;
    matricesChanged();
}

void setViewMatrix(const Mat4& m) {
    flushStream();
    device.view = m;
    matricesChanged();
}

void setProjectionMatrix(const Mat4& m) {
    flushStream();
    device.projection = m;
    device.screenSpace = false;
    matricesChanged();
}

bool sphereMayBeSeen(float x, float y, float z, float radius) {
    if (device.screenSpace) return true;
    // Clip coordinates of row vectors: component j is column j of view x projection.
    // Inside: -w <= x <= w, -w <= y <= w, 0 <= z <= w.
    Mat4 m = multiplyMatrix(device.view, device.projection);
    float column[4][4];
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) column[j][i] = m.m[i][j];
    float planes[6][4];
    for (int i = 0; i < 4; i++) {
        planes[0][i] = column[3][i] + column[0][i];
        planes[1][i] = column[3][i] - column[0][i];
        planes[2][i] = column[3][i] + column[1][i];
        planes[3][i] = column[3][i] - column[1][i];
        planes[4][i] = column[2][i];
        planes[5][i] = column[3][i] - column[2][i];
    }
    for (const float* p : planes) {
        float length = sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (!(length > 0.0f)) continue;
        float distance = (p[0] * x + p[1] * y + p[2] * z + p[3]) / length;
        if (distance < -radius) return false;
    }
    return true;
}

float screenUnitsWide() {
    float wide = (float)pictureHeight * (float)picturePixelWidth() / (float)picturePixelHeight();
    return wide > (float)pictureWidth ? wide : (float)pictureWidth;
}

float wideMargin() { return (screenUnitsWide() - (float)pictureWidth) / 2; }

void setScreenShift(float units) {
    if (!device.screenSpace) return;
    flushStream();
    device.view = translationMatrix(wideMargin() + units, 0.0f, 0.0f);
    matricesChanged();
}

void beginScreenSpace() {
    flushStream();
    device.world = identityMatrix();
    device.view = identityMatrix();
    // Whole coordinates are the pixels' top left corners: a filled rectangle
    // (x1, y1)-(x2, y2) covers exactly columns x1..x2-1 and rows y1..y2-1,
    // its edges never pass through a pixel centre, so OpenGL's tie rule (which
    // counts rows from the bottom) never decides. Lines are drawn through the
    // pixel centres instead (drawLine adds half a pixel). z 0 is the near
    // plane, so 2D always passes the depth test.
    // A picture wider than 4:3 is screenUnitsWide() units across, the
    // screens' 640 in its middle until a shift says otherwise.
    Mat4 p = identityMatrix();
    p.m[0][0] = 2.0f / screenUnitsWide();
    p.m[3][0] = -1.0f;
    p.m[1][1] = -2.0f / pictureHeight;
    p.m[3][1] = 1.0f;
    p.m[2][2] = 1.0f;
    device.projection = p;
    device.screenSpace = true;
    device.view = translationMatrix(wideMargin(), 0.0f, 0.0f);
    matricesChanged();
    setFog(false, device.fogArgb);
}

void setFog(bool on, uint32_t argb) {
    if (on == device.fogOn && argb == device.fogArgb) return;
    flushStream();
    device.fogOn = on;
    device.fogArgb = argb;
}

void setFogRange(float start, float end) {
    flushStream();
    device.fogStart = start;
    device.fogEnd = end;
}

void setAtFarPlane(bool on) {
    if (on == device.atFarPlane) return;
    flushStream();
    device.atFarPlane = on;
}

void setDepthTiesKept(bool on) {
    flushStream();
    glDepthFunc(on ? GL_LESS : GL_LEQUAL);
}

void clearDepth() {
    flushStream();
    // The picture's depth is cleared when 3D drawing next needs it.
    if (!device.sceneBound) {
        device.depthClearPending = true;
        return;
    }
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void bindTextureName(uint32_t name, bool opaque, int layer) {
    if (name == 0) {
        opaque = true;
        layer = 0;
    }
    if (name == device.boundTexture) {
        if (layer != device.boundLayer) {
            flushStream();
            device.boundLayer = layer;
        }
        device.boundOpaque = opaque;
        return;
    }
    flushStream();
    device.boundTexture = name;
    device.boundLayer = layer;
    device.boundOpaque = opaque;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
}

bool boundTextureOpaque() { return device.boundOpaque; }

void streamVertices(PrimitiveKind kind, const StreamVertex* v, int count) {
    if (!device.ready || count <= 0 || count > streamCapacity) return;
    if (kind != device.streamKind || device.streamCount + count > streamCapacity) {
        flushStream();
        device.streamKind = kind;
    }
    memcpy(device.stream + device.streamCount, v, (size_t)count * sizeof(StreamVertex));
    device.streamCount += count;
}

namespace {

bool hasPipelineStatistics() {
    if (statisticsKnown < 0) {
        statisticsKnown = 0;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; i++) {
            const char* name = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
            if (name && strcmp(name, "GL_ARB_pipeline_statistics_query") == 0) statisticsKnown = 1;
        }
    }
    return statisticsKnown == 1;
}
}  // namespace

bool startCountingShadedPixels() {
    if (!device.ready || !hasPipelineStatistics()) return false;
    flushStream();
    if (shadedQuery == 0) glGenQueries(1, &shadedQuery);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, shadedQuery);
    return true;
}

uint64_t stopCountingShadedPixels() {
    if (!device.ready || shadedQuery == 0 || statisticsKnown != 1) return 0;
    flushStream();
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 n = 0;
    glGetQueryObjectui64v(shadedQuery, GL_QUERY_RESULT, &n);
    return n;
}

namespace {

// Every this many triangles what is drawn so far goes to the driver to be
// drawn: a software rasteriser then draws on its own threads while the rest
// of the frame is given, instead of waiting for the next read-back or the
// picture to be presented (a match frame on two cores is about a seventh shorter).
constexpr int32_t handOverTriangles = 1500;
int32_t trianglesSinceHandOver = 0;

void countTriangles(int32_t triangles) {
    trianglesSinceHandOver += triangles;
    if (trianglesSinceHandOver < handOverTriangles) return;
    if (lastHandOver) {
        if (glClientWaitSync(lastHandOver, 0, 0) == GL_TIMEOUT_EXPIRED) return;
        glDeleteSync(lastHandOver);
    }
    lastHandOver = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    trianglesSinceHandOver = 0;
}

}  // namespace

void startRasterising() {
    flushStream();
    glFlush();
    trianglesSinceHandOver = 0;
}

void flushStream() {
    if (!device.ready || device.streamCount == 0) return;
    int count = device.streamCount;
    device.streamCount = 0;
    // The engine's own primitives (text, panels, effects, marks) carry
    // translucent colours: always blended.
    prepareDraw(true);
    glBindVertexArray(device.streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, device.streamBuffer);
    if (device.streamBufferUsed + count > streamBufferVertices) {
        // Fresh storage instead of waiting on the draws that still read the old.
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)streamBufferVertices * sizeof(StreamVertex), nullptr,
                     GL_STREAM_DRAW);
        device.streamBufferUsed = 0;
    }
    int first = device.streamBufferUsed;
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)first * (GLintptr)sizeof(StreamVertex),
                    (GLsizeiptr)count * sizeof(StreamVertex), device.stream);
    device.streamBufferUsed += count;
    glDrawArrays(device.streamKind == PrimLines ? GL_LINES : GL_TRIANGLES, first, count);
    drawCallCount++;
    countTriangles(device.streamKind == PrimLines ? 0 : count / 3);
}

bool createMeshBuffers(MeshBuffers& mesh, const float* vertices, int32_t vertexCount, const uint32_t* indices,
                       int32_t indexCount) {
    mesh = MeshBuffers{};
    if (!device.ready || vertexCount <= 0 || indexCount <= 0) return false;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexCount * 20, vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)indexCount * 4, indices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, (void*)0);
    // No diffuse in the mesh: the constant attribute value (white) stands in.
    glDisableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 20, (void*)12);
    glBindVertexArray(device.streamArray);
    mesh.opaqueColours = true;
    return true;
}

bool createColouredBuffers(MeshBuffers& mesh, const void* vertices, int32_t vertexCount, uint32_t* backwards) {
    mesh = MeshBuffers{};
    if (!device.ready || vertexCount <= 0) return false;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexCount * sizeof(StreamVertex), vertices, GL_STATIC_DRAW);
    setStreamLayout();
    // The triangles from the last to the first, each keeping its own corners.
    int32_t triangles = vertexCount / 3;
    if (backwards != nullptr) {
        for (int32_t t = 0; t < triangles; t++)
            for (int32_t c = 0; c < 3; c++) backwards[(size_t)t * 3 + c] = (uint32_t)((triangles - 1 - t) * 3 + c);
        glGenBuffers(1, &mesh.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)triangles * 3 * sizeof(uint32_t), backwards,
                     GL_STATIC_DRAW);
        mesh.triangleVertices = triangles * 3;
    }
    mesh.opaqueColours = true;
    const StreamVertex* v = (const StreamVertex*)vertices;
    for (int32_t i = 0; i < vertexCount && mesh.opaqueColours; i++) mesh.opaqueColours = (v[i].colour >> 24) == 255;
    glBindVertexArray(device.streamArray);
    return true;
}

void releaseMeshBuffers(MeshBuffers& mesh) {
    if (mesh.indexBuffer) glDeleteBuffers(1, &mesh.indexBuffer);
    if (mesh.vertexBuffer) glDeleteBuffers(1, &mesh.vertexBuffer);
    if (mesh.vertexArray) glDeleteVertexArrays(1, &mesh.vertexArray);
    mesh = MeshBuffers{};
}

void drawMeshRange(const MeshBuffers& mesh, int32_t firstIndex, int32_t indexCount) {
    if (!mesh.vertexArray || indexCount <= 0) return;
    flushStream();
    // No colour in the mesh (white): the texture alone decides.
    prepareDraw(!device.boundOpaque, true);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, (void*)((size_t)firstIndex * 4));
    drawCallCount++;
    countTriangles(indexCount / 3);
}

void drawColouredTrianglesBackwards(const MeshBuffers& mesh, int32_t firstVertex, int32_t vertexCount) {
    if (!mesh.vertexArray || !mesh.indexBuffer || vertexCount <= 0 || firstVertex < 0 ||
        vertexCount > mesh.triangleVertices - firstVertex)
        return;
    flushStream();
    prepareDraw(!(mesh.opaqueColours && device.boundOpaque));
    glBindVertexArray(mesh.vertexArray);
    size_t offset = (size_t)(mesh.triangleVertices - firstVertex - vertexCount) * sizeof(uint32_t);
    glDrawElements(GL_TRIANGLES, vertexCount, GL_UNSIGNED_INT, (const void*)offset);
    drawCallCount++;
    countTriangles(vertexCount / 3);
}

void drawColouredTriangles(const MeshBuffers& mesh, int32_t firstVertex, int32_t vertexCount) {
    if (!mesh.vertexArray || vertexCount <= 0) return;
    flushStream();
    prepareDraw(!(mesh.opaqueColours && device.boundOpaque));
    glBindVertexArray(mesh.vertexArray);
    glDrawArrays(GL_TRIANGLES, firstVertex, vertexCount);
    drawCallCount++;
    countTriangles(vertexCount / 3);
}


namespace {

// A texture of two texels square as the pages are made: with a chain of
// mipmaps (the level, skins, models) or without (the atlas, the sky).
GLuint warmTexture(bool mipmapped) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    const uint8_t white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 2, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    if (mipmapped) glTexImage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, mipmapped ? 1 : 0);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    return name;
}

// One small triangle in the draw state as it stands, blended or not.
void warmDraw(bool blend, bool white, bool screen) {
    float s = screen ? 320.0f : 0.0f, d = screen ? 1.0f : 0.01f;
    StreamVertex v[3] = {{s, s, 0.5f, 0xFFFFFFFFu, 0, 0}, {s + d, s, 0.5f, 0xFFFFFFFFu, 1, 0},
                         {s, s + d, 0.5f, 0xFFFFFFFFu, 0, 1}};
    prepareDraw(blend, white);
    glBindVertexArray(device.streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, device.streamBuffer);
    if (device.streamBufferUsed + 3 > streamBufferVertices) {
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)streamBufferVertices * sizeof(StreamVertex), nullptr, GL_STREAM_DRAW);
        device.streamBufferUsed = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)device.streamBufferUsed * (GLintptr)sizeof(StreamVertex),
                    (GLsizeiptr)sizeof v, v);
    glDrawArrays(GL_TRIANGLES, device.streamBufferUsed, 3);
    device.streamBufferUsed += 3;
}

}  // namespace

void warmUpDrawStates() {
    if (!device.ready) return;
    GLuint textures[3] = {0, warmTexture(true), warmTexture(false)};
    beginPicture(0xFF000000u);
    // The 3D states, into the picture and into a scene picture of its own.
    for (int target = 0; target < 2; target++) {
        if (target == 1) beginScenePicture(50);
        setWorldMatrix(identityMatrix());
        setViewMatrix(identityMatrix());
        setProjectionMatrix(identityMatrix());
        for (GLuint texture : textures)
            for (int fog = 0; fog < 2; fog++)
                for (int ties = 0; ties < 2; ties++)
                    for (int white = 0; white < 2; white++)
                        for (int blend = 0; blend < 2; blend++) {
                            bindTextureName(texture, blend == 0);
                            setFog(fog != 0, 0xFF000000u);
                            setDepthTiesKept(ties != 0);
                            warmDraw(blend != 0, white != 0, false);
                        }
        setDepthTiesKept(false);
        endScenePicture();
    }
    // The 2D states: no depth test, no fog, always blended.
    beginScreenSpace();
    for (GLuint texture : textures) {
        bindTextureName(texture, false);
        warmDraw(true, false, true);
    }
    bindTextureName(0);
    flushStream();
    glFinish();
    glDeleteTextures(2, textures + 1);
}
