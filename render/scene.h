#pragma once
#include "sim/cameras.h"
// The 3D scene of a running mission, seen from the camera.
#include <cstdint>

// 1: the scene is drawn in its plain order, the sky first and then
// everything in slot order with nothing left out. The picture is the same as
// in the quicker order of 0 (the default), which draws what covers first and
// leaves out what cannot show; the tests compare the two.
extern int32_t plainDrawOrder;

// View from the camera variables of sim/cameras.h.
void setCameraView();
// Sky, level, humans, grenades, bullets, weapons on the floor, articles,
// wall marks and effects; ends with fog off in screen space.
void drawScene();
// The level's vertex buffer, made at mission start from block_geometry.h.
void releaseLevelBuffer();

// The renderer's part of a mission start (world/mission_resources.h says
// what each does); app puts them into missionResources at start-up.
void releaseLevelResources();
void loadLevelTextures(const char* directory);
void uploadLevelVertices();
void releaseSkyTexture();
void loadSkyTexture(int sky);
void releaseSkinTextures();
void loadSkinTexture(int entry, const char* path);
