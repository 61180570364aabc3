#pragma once
// The weapon table lives with the world's tables (world/weapon_table.h).
#include "world/weapon_table.h"
