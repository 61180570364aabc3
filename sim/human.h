#pragma once
// The 13 human slots: every body in a mission, network player or placed figure.
#include <cstdint>

#include "world/weapon_table.h"

enum HumanState : uint8_t {
    Empty = 0,      // the slot holds no human
    Dead = 1,       // lying dead until the next mission start
    Ready = 2,      // alive: move, fire, throw, reload, change, drop
    Reloading = 3,  // alive, changing the magazine
    Dying = 4,      // falling down for 16 ticks, then Dead
    Changing = 5,   // alive, switching to the other weapon slot
};

// hitDirection when there is no recent hit: none since the human was
// placed, or the last one has been shown.
constexpr int16_t noHitDirection = -180;

struct Human {
    float x, y, z;        // feet, world units, y up
    float yaw;            // 0 faces +z, grows toward +x
    float deathTilt;      // body tilt while Dying; its sign is the side it falls to
    float pitch;          // view pitch, positive up
    float armAngle;       // extra arm pitch (kick, reload, empty hands), halved each tick
    float bodyYaw;        // yaw of the legs
    float velY;           // world units per tick
    float velX, velZ;
    float turnRate;       // yaw change per tick from the turn keys
    float lookRate;       // pitch change per tick from the look keys
    uint8_t animFrame;    // 0 standing, 1..12 run cycle, 13..20 walk cycle
    int8_t animCounter;
    uint8_t animKind;     // 0 standing, 1 run, 2 walk
    HumanState state;
    uint8_t stateTimer;   // ticks in the current state, wraps at 256
    int8_t character;     // row of characterTable
    uint8_t team;         // 0 RED, 1 BLUE
    int16_t health;
    int8_t activeSlot;    // weapon slot in hand, 0 or 1
    int8_t fireCooldown;  // ticks until the next shot or throw
    int8_t recoilSpread;
    int8_t moveSpread;
    int8_t weapon[2];     // weaponTable rows; 0 is an empty hand
    uint8_t magazine[2];
    uint8_t reserve[2];
    uint16_t input;       // InputBits of this tick
    int16_t hitDirection; // whole degrees -179..180 of the last hit, noHitDirection for none
    int8_t animStep;      // added to animCounter every tick
    int32_t controller;   // network player controlling this human, -1 for none
    int32_t lastAttacker; // slot whose bullet or grenade last hurt this one
};

constexpr int humanCount = 13;
constexpr int probeSlotsPerHuman = 7;  // collision probe slots 7 * slot + 0..6

extern Human humans[humanCount];
// Blocks stepping up and jumping for a few ticks after a slide down a slope.
// Zero at program start and deliberately kept across missions.
extern int32_t stepCooldown[humanCount];

inline bool validHumanSlot(int slot) { return slot >= 0 && slot < humanCount; }

// Alive: able to move and act. Dying, Dead and Empty slots are not.
inline bool humanAlive(const Human& h) {
    return h.state == Ready || h.state == Reloading || h.state == Changing;
}

// The weapon slot in the human's hand (activeSlot is only ever 0 or 1).
inline int handSlot(const Human& h) { return h.activeSlot == 0 ? 0 : 1; }
// The row of the weapon in the human's hand; anything outside the table counts as empty.
inline int weaponInHand(const Human& h) {
    int w = h.weapon[handSlot(h)];
    return validWeapon(w) ? w : WeaponNone;
}

// Takes the first Empty slot and fills it as a new Ready human; weapon -1
// stands for the character's default of that slot. Returns the slot or -1.
// A character row outside the table creates nothing (-1).
int spawnHuman(float x, float y, float z, float yaw, int character, int team, int weaponA,
               int weaponB);
// Every slot becomes Empty (mission start).
void clearHumans();
