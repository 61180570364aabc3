#pragma once
// Bullets in flight: quarter-unit steps, each tested against bodies, articles
// and the level.
#include <cstdint>

constexpr int bulletCount = 38;
constexpr float bulletStepLength = 0.25f;  // world units per step

struct Bullet {
    float x, y, z;
    float yaw, pitch;      // flight direction
    int8_t speed;          // steps per tick
    uint8_t life;          // ticks left; 0 free
    uint8_t power;         // shrinks at every penetration
    int8_t penetration;    // bodies and walls it may still pass through
    int8_t lastHit;        // human it last passed through, -1 none
    int8_t team;           // humans of this team are never hit
    int32_t shooter;       // becomes the victim's lastAttacker
    int32_t id;            // carried by hit reports
    float rewind;          // host: ticks the bodies are taken back for it, -1 until its first flight
};

extern Bullet bullets[bulletCount];

// Fills the first free slot (lastHit -1); the caller sets shooter and id.
// On the host the bullet's rewind is taken from its shooter's lag when it
// first flies, in the tick it was fired.
// Returns the slot, or -1 when all are in flight.
int spawnBullet(float x, float y, float z, float yaw, float pitch, int speed, int life, int power,
                int penetration, int team);
void updateBullets();
void clearBullets();
