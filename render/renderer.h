#pragma once
// The renderer's entry points used by the start-up, the tick and the shutdown.

// Start-up step 3: the device, the textures and the fixed render states.
// Shows its own message box and returns false on failure.
bool createRenderer();
// Start-up step 4: the model meshes, the in-between frames and the extents.
bool loadModels();
// Shutdown step 6.
void releaseModels();
void releaseRenderer();
// Draws one frame of the current screen state.
void drawFrame();
