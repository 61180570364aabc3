#pragma once
// The windowed program's part of the run and of each tick, for app's
// frontEnd table: the SDL window and its events, the network dialog, the
// keyboard, the mouse, the options screen, the renderer, the models, the
// sound and the picture.
#include "app/front_end.h"

extern const FrontEnd windowFrontEnd;
