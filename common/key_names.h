#pragma once
// Names of the 75 bindable keys, for people: the options screen and korvane-config.
#include "common/config_image.h"

extern const char* const keyCodeNames[keyTableSize];
