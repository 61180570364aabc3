#pragma once
// The renderer's entry points used by the start-up, each frame and the shutdown.

// Start-up step 3: the device, the textures and the fixed render states.
// Shows its own message box and returns false on failure.
bool createRenderer();
// Start-up step 4: the model meshes, the in-between frames and the extents.
bool loadModels();
// Shutdown step 6.
void releaseModels();
void releaseRenderer();
// The start of a frame: the picture cleared, the fog of the sky, the
// projection and the camera's view; false (and nothing begun) without a
// device. What the frame shows is drawn between it and endFrame().
bool beginFrame();
// The vertical angle of the scene's projection, in radians: the scope's
// while zoomed, else the one the field-of-view setting makes.
float sceneFieldOfView();
// The end of a frame: what is still streamed is drawn, the screenshots
// asked for are taken, and the picture is shown.
void endFrame();
