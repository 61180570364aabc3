#pragma once
// The constant character table and the skin texture list.
#include <cstdint>

enum CharacterKind : int16_t {
    KindPerson = 0,
    KindRobot = 1,     // does not bleed, stops every bullet, smokes when it dies
    KindUnarmed = 2,   // never picks up a weapon
};

struct CharacterSpec {
    int16_t skin;        // index into skinFiles
    int16_t upperModel;  // model table index of the upper-body mesh
    int16_t health;      // starting health
    int16_t unused;
    int16_t weapon0;     // default weapon of slot 0 (weaponTable row)
    int16_t weapon1;     // default weapon of slot 1
    int16_t kind;        // a CharacterKind
};

constexpr int characterCount = 43;
extern const CharacterSpec characterTable[characterCount];

constexpr int skinCount = 30;
extern const char* const skinFiles[skinCount];

inline bool validCharacter(int row) { return row >= 0 && row < characterCount; }
