#pragma once
// Where each part of a character is painted on its 128 x 128 skin; the body
// models take their texture coordinates from these rectangles.
#include "tools/datagen/mesh_files.h"

constexpr UvRect skinFace = {0.00f, 0.00f, 0.25f, 0.25f};
constexpr UvRect skinHair = {0.25f, 0.00f, 0.50f, 0.25f};
constexpr UvRect skinChest = {0.50f, 0.00f, 1.00f, 0.25f};
constexpr UvRect skinBack = {0.50f, 0.25f, 1.00f, 0.50f};
constexpr UvRect skinSleeve = {0.00f, 0.25f, 0.25f, 0.50f};
constexpr UvRect skinHand = {0.25f, 0.25f, 0.50f, 0.50f};
constexpr UvRect skinTrousers = {0.00f, 0.50f, 0.50f, 0.75f};
constexpr UvRect skinBoot = {0.50f, 0.50f, 0.75f, 0.75f};
constexpr UvRect skinBelt = {0.75f, 0.50f, 1.00f, 0.75f};
constexpr UvRect skinBand = {0.00f, 0.75f, 1.00f, 1.00f};  // team colour markings

// Weapon textures (64 x 64): four quarters.
constexpr UvRect gunMetal = {0.0f, 0.0f, 0.5f, 0.5f};
constexpr UvRect gunGrip = {0.5f, 0.0f, 1.0f, 0.5f};
constexpr UvRect gunDetail = {0.0f, 0.5f, 0.5f, 1.0f};
constexpr UvRect gunLight = {0.5f, 0.5f, 1.0f, 1.0f};
