// Breakable articles: placing them and the tumble of a broken one.
#include "world/articles.h"

#include "common/random.h"
#include "world/collision.h"

Article articles[articleCount];

// model, texture, size, health, hitSound, lift
const ArticleType articleTypes[articleTypeCount] = {
    {37, 41, 10, 6, 10, 10}, {39, 46, 29, 60, 10, 5}, {40, 46, 29, 60, 10, 5},
    {41, 46, 29, 60, 10, 5}, {42, 46, 29, 60, 10, 5}, {43, 46, 29, 60, 10, 5},
    {44, 46, 29, 60, 10, 5}, {45, 47, 56, 50, 12, 7}, {46, 49, 28, 30, 12, 8},
    {39, 52, 29, 60, 10, 5}, {39, 53, 29, 60, 10, 5}, {61, 57, 35, 30, 12, 7},
};

int placeArticle(float x, float y, float z, float yaw, int type, int drop) {
    if (type < 0 || type >= articleTypeCount) return -1;
    int slot = -1;
    for (int i = 0; i < articleCount; i++) {
        // Only 0 is free: an article still tumbling has negative health and keeps its slot until
        // updateArticles counts it up.
        if (articles[i].health == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return -1;
    const ArticleType& kind = articleTypes[type];
    Article& a = articles[slot];
    a.x = x;
    a.y = y;
    a.z = z;
    if (drop != 0) {
        Vec3 floor;
        // When the segment hits nothing, the article stays at the height it was given.
        if (segmentNearestHit(Vec3{x, y, z}, Vec3{x, y - 100.0f, z}, &floor) >= 0) {
            a.x = floor.x;
            // Raised by its size so that it rests on the floor point: size 29 lifts it 0.29 units.
            a.y = floor.y + (float)kind.size * 0.01f;
            a.z = floor.z;
        }
    }
    a.tumble = 0;
    a.yaw = yaw;
    a.type = (int8_t)type;
    a.health = kind.health;
    // The break motion is drawn now so that every machine breaks it alike.
    a.tumbleSpeed = (int8_t)(gameRand() % 41 - 20);
    a.yawSpeed = (int8_t)(gameRand() % 21 - 10);
    a.fallX = (int8_t)(gameRand() % 7 - 3);
    // From lift to lift + 2, so a lift of 5 starts it upward at 0.05 to 0.07 units per tick.
    a.fallY = (int8_t)(gameRand() % 3 + kind.lift);
    a.fallZ = (int8_t)(gameRand() % 7 - 3);
    return slot;
}

void updateArticles() {
    for (int i = 0; i < articleCount; i++) {
        Article& a = articles[i];
        if (a.health >= 0) continue;
        a.x += (float)a.fallX * 0.01f;
        a.y += (float)a.fallY * 0.01f;
        a.z += (float)a.fallZ * 0.01f;
        a.tumble += (float)a.tumbleSpeed * 0.017453289f;
        a.yaw += (float)a.yawSpeed * 0.017453289f;
        // Gravity, applied after the move. Starting at 5, the 25 ticks from articleBreakHealth add
        // 5, 4, down to -19 hundredths, a net drop of 1.75 units.
        a.fallY = (int8_t)(a.fallY - 1);
        // Reaching 0 ends the motion and frees the slot in one step.
        a.health = (int8_t)(a.health + 1);
    }
}

// Resetting health is enough, because placeArticle writes every other field again.
void clearArticles() {
    for (int i = 0; i < articleCount; i++) articles[i].health = 0;
}
