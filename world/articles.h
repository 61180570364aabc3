#pragma once
// Breakable articles placed by the point file, 16 slots. A slot is free when
// its health is 0; a negative health counts up to 0 while it tumbles away.
#include <cstdint>

struct Article {
    float x, y, z;        // world units
    float tumble;         // radians
    float yaw;            // radians
    int8_t fallX, fallY, fallZ;  // hundredths of a unit per tick
    int8_t tumbleSpeed;   // degrees per tick
    int8_t yawSpeed;      // degrees per tick
    int8_t health;        // 0 free, > 0 standing, < 0 breaking
    int8_t type;          // row of articleTypes
};

struct ArticleType {
    int8_t model;     // mesh table index
    int8_t texture;   // texture table index
    int8_t size;      // hundredths of a unit
    int8_t health;    // starting health
    int8_t hitSound;  // SoundNumber of a bullet hit
    int8_t lift;      // base of the upward velocity when it breaks
};

constexpr int articleCount = 16;
constexpr int articleTypeCount = 12;
constexpr int8_t articleBreakHealth = -25;  // set when it breaks: 25 ticks of tumbling
extern Article articles[articleCount];
extern const ArticleType articleTypes[articleTypeCount];

// Places an article in the first free slot, dropped onto the floor within 100
// units below when drop is non-zero. Returns the slot, or -1 when none is free
// or the type is outside the table.
int placeArticle(float x, float y, float z, float yaw, int type, int drop);
// The fall of broken articles, once per tick of a running mission.
void updateArticles();
void clearArticles();
