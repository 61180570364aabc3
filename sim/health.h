#pragma once
// Health, grenade explosions and the direction a hit came from.
#include <cstdint>

// Explosion reach and the factors of its two test points on a body.
constexpr float blastRadius = 7.5f;
constexpr float blastFeetHeight = 0.2f;
constexpr float blastHeadHeight = 1.8f;

// health -= damage, saturating at the int16 range instead of wrapping.
void hurtHuman(int slot, int damage);
// Whole degrees of an angle in the yaw convention, -179..180: a computed -180
// is stored as 180 because -180 means "no recent hit".
int16_t hitDirectionOf(float angle);
// The explosion of grenade slot g at its position: effects, damage and push to
// every body not Empty or Dead in reach, damage to articles on the host, the
// sound; frees the slot. A slot that is out of range or not active does nothing.
void explodeGrenade(int g);
