#pragma once
// What a mission start asks of the rooms above the world: the renderer's
// textures and vertex buffers, the platform's cursor, and someone to show a
// mission file that cannot be read. The world reaches them only through this
// table; app fills it in at start-up (app/room_hooks.cpp). Until then the
// resources do nothing, so headless runs and tests load missions without
// textures, and a file error goes to standard error.

struct MissionResources {
    // Releases the ten level textures and vertex buffers of the previous mission.
    void (*releaseLevelResources)();
    // Loads the level textures: directory + levelTextureNames[k] for slots 0..9.
    void (*loadLevelTextures)(const char* directory);
    // The vertex arrays of block_geometry.h are ready to be uploaded.
    void (*uploadLevelVertices)();
    void (*releaseSkyTexture)();
    // Loads "./data/sky/sky%d.bmp" for sky 1..9.
    void (*loadSkyTexture)(int sky);
    // Releases texture-table entries 20..29.
    void (*releaseSkinTextures)();
    // Loads a skin file into texture-table entry 20..29.
    void (*loadSkinTexture)(int entry, const char* path);
    // Puts the mouse cursor on the centre of the client area.
    void (*centreCursor)();
    // A mission file could not be read; the loader has already stopped the run.
    void (*showFileError)(const char* text);
};

extern MissionResources missionResources;
// The table as it is before start-up: every entry does nothing.
extern const MissionResources noMissionResources;
