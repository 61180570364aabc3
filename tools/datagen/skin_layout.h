#pragma once
// Where each part of a character is painted on its 128 x 128 skin; the body
// models take their texture coordinates from these rectangles. Rectangles with
// three tones are painted three times across their width, lit to shaded
// (see UvRect); the face, chest and back are seen from one side and have one.
#include "tools/datagen/mesh_files.h"

constexpr UvRect skinFace = {0.00f, 0.00f, 0.25f, 0.25f};
constexpr UvRect skinHair = {0.25f, 0.00f, 0.50f, 0.25f, 3};
constexpr UvRect skinChest = {0.50f, 0.00f, 1.00f, 0.25f};
constexpr UvRect skinBack = {0.50f, 0.25f, 1.00f, 0.50f};
constexpr UvRect skinSleeve = {0.00f, 0.25f, 0.25f, 0.50f, 3};
constexpr UvRect skinHand = {0.25f, 0.25f, 0.50f, 0.375f, 3};
constexpr UvRect skinHelmet = {0.25f, 0.375f, 0.50f, 0.50f, 3};
constexpr UvRect skinTrousers = {0.00f, 0.50f, 0.50f, 0.75f, 3};
constexpr UvRect skinBoot = {0.50f, 0.50f, 0.75f, 0.75f, 3};
constexpr UvRect skinBelt = {0.75f, 0.50f, 1.00f, 0.75f, 3};
constexpr UvRect skinBand = {0.00f, 0.75f, 1.00f, 1.00f, 3};  // team colour markings

// Weapon textures (64 x 64): four quarters, each in three tones.
constexpr UvRect gunMetal = {0.0f, 0.0f, 0.5f, 0.5f, 3};
constexpr UvRect gunGrip = {0.5f, 0.0f, 1.0f, 0.5f, 3};
constexpr UvRect gunDetail = {0.0f, 0.5f, 0.5f, 1.0f, 3};
constexpr UvRect gunLight = {0.5f, 0.5f, 1.0f, 1.0f, 3};
