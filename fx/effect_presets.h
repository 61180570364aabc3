#pragma once
// The fixed kinds of sprite effect, each with its own order of random draws so
// that the same random sequence gives the same sprites everywhere.
#include "common/vector3.h"

// s below is a bullet's quarter-unit step vector.
void spawnBloodSpray(Vec3 p, Vec3 s, float growth);  // growth 0.03, or 0.05 for a head hit
void spawnBloodDrop(Vec3 p);
void spawnBloodExit(Vec3 p, Vec3 s);
void spawnHitPuff(Vec3 p, Vec3 s);
void spawnArticlePuffs(Vec3 p, Vec3 s);  // backward, then forward
void spawnWallDust(Vec3 p, Vec3 s);
void spawnWallExitDust(Vec3 p, Vec3 s);
void spawnImpactPuffs(Vec3 p, Vec3 s);   // backward, then forward

// d is the aim direction; damage the weapon's damage column.
void spawnMuzzleFlash(Vec3 p, int damage, bool silenced);
void spawnGunSmoke(Vec3 p, Vec3 d, int damage);  // the near puff, then the far one
void spawnEmptyCase(Vec3 p, Vec3 velocity, int damage);
void spawnRobotSmoke(Vec3 feet);
void spawnExplosionFlash(Vec3 p);
void spawnExplosionSmoke(Vec3 p);
void spawnExplosionCloud(Vec3 p);
void spawnExplosionSwirl(Vec3 p, float spin);
void spawnExplosionBlast(Vec3 p);
void spawnBlastHit(Vec3 p, bool blood);
void spawnArticleBlastPuff(Vec3 p);
// The sprites of a hit reported by the host: no velocity, three drops unless bloodless.
void spawnReportedHit(Vec3 p, bool blood, bool bleeds);
