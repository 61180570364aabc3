#pragma once
// OpenGL 3.3 core declarations; the system's libGL exports every entry point
// the renderer calls, so no loader is needed.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
