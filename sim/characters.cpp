/*
 * Holds the constant data that tells characters apart: one row per character and the list of skin
 * files that the skin column points into. Nothing is computed here; rows are picked by number.
 * Mission points name a row, spawnHuman receives it, and loadSkins turns its skin column into a
 * file to load. Row 10, for example, has skin 6 (robot.bmp), 2500 health and kind 1. Mission data
 * stores row numbers, so moving a row changes who appears in existing missions.
 */
#include "sim/characters.h"

// skin, upperModel, health, unused, weapon0, weapon1, kind
const CharacterSpec characterTable[characterCount] = {
    {0, 38, 120, 0, 21, 8, 0},  // 0
    {0, 38, 120, 0, 21, 2, 0},  // 1
    {1, 0, 110, 0, 3, 6, 0},  // 2
    {1, 0, 110, 0, 3, 10, 0},  // 3
    {1, 0, 110, 0, 3, 2, 0},  // 4
    {2, 0, 110, 0, 4, 7, 0},  // 5
    {2, 0, 110, 0, 4, 2, 0},  // 6
    {3, 0, 100, 0, 4, 0, 0},  // 7
    {4, 0, 110, 0, 22, 14, 0},  // 8
    {5, 38, 120, 0, 3, 1, 0},  // 9
    {6, 0, 2500, 0, 6, 12, 1},  // 10
    {7, 31, 100, 0, 18, 0, 0},  // 11
    {7, 0, 100, 0, 5, 0, 0},  // 12
    {23, 0, 100, 0, 0, 0, 0},  // 13
    {9, 33, 100, 0, 3, 0, 0},  // 14
    {10, 0, 100, 0, 0, 0, 0},  // 15
    {11, 0, 100, 0, 17, 0, 0},  // 16
    {12, 0, 100, 0, 17, 10, 0},  // 17
    {13, 35, 90, 0, 0, 0, 0},  // 18
    {14, 0, 100, 0, 0, 0, 0},  // 19
    {15, 0, 100, 0, 0, 0, 0},  // 20
    {16, 0, 100, 0, 0, 0, 0},  // 21
    {11, 31, 100, 0, 0, 0, 0},  // 22
    {14, 31, 100, 0, 0, 0, 0},  // 23
    {15, 31, 100, 0, 0, 0, 0},  // 24
    {16, 31, 100, 0, 0, 0, 0},  // 25
    {8, 36, 115, 0, 5, 9, 0},  // 26
    {17, 36, 115, 0, 5, 12, 0},  // 27
    {18, 36, 115, 0, 13, 10, 0},  // 28
    {19, 0, 1000, 0, 0, 0, 2},  // 29
    {20, 0, 1000, 0, 0, 0, 2},  // 30
    {21, 0, 1000, 0, 0, 0, 2},  // 31
    {22, 35, 950, 0, 0, 0, 2},  // 32
    {24, 0, 100, 0, 0, 0, 0},  // 33
    {24, 31, 100, 0, 17, 0, 0},  // 34
    {25, 0, 95, 0, 17, 0, 0},  // 35
    {26, 0, 100, 0, 0, 0, 0},  // 36
    {26, 31, 100, 0, 18, 0, 0},  // 37
    {27, 31, 100, 0, 6, 0, 0},  // 38
    {28, 0, 105, 0, 5, 20, 0},  // 39
    {28, 31, 105, 0, 21, 0, 0},  // 40
    {29, 0, 100, 0, 0, 0, 0},  // 41
    {29, 31, 100, 0, 22, 0, 0},  // 42
};

// The position in this list is the skin number, so row 13 with skin 23 gets riiman_g.bmp. A path
// inserted in the middle would shift the skins of all rows pointing past it. A list shorter than
// skinCount still compiles and leaves null pointers at its end.
const char* const skinFiles[skinCount] = {
    "./data/model/soldier_black.bmp",
    "./data/model/soldier_green.bmp",
    "./data/model/soldier_white.bmp",
    "./data/model/hage.bmp",
    "./data/model/soldier_violet.bmp",
    "./data/model/soldier_blue.bmp",
    "./data/model/robot.bmp",
    "./data/model/gs.bmp",
    "./data/model/soldier0.bmp",
    "./data/model/police.bmp",
    "./data/model/riiman.bmp",
    "./data/model/syatu.bmp",
    "./data/model/islam.bmp",
    "./data/model/woman.bmp",
    "./data/model/civ1.bmp",
    "./data/model/civ2.bmp",
    "./data/model/civ3.bmp",
    "./data/model/soldier1.bmp",
    "./data/model/soldier2.bmp",
    "./data/model/zombie1.bmp",
    "./data/model/zombie2.bmp",
    "./data/model/zombie3.bmp",
    "./data/model/zombie4.bmp",
    "./data/model/riiman_g.bmp",
    "./data/model/riiman_k.bmp",
    "./data/model/islam2.bmp",
    "./data/model/riiman_b.bmp",
    "./data/model/syatu2.bmp",
    "./data/model/soldier3.bmp",
    "./data/model/vorno.bmp",
};
