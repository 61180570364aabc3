#pragma once
// The outward normal of a block face, as every part of the game and its
// tools computes it.
#include "common/vector3.h"

// True unless the triangle's strictly longest side is within 0.0001 of the sum
// of the other two (a degenerate, collinear corner triple).
bool isProperTriangle(Vec3 a, Vec3 b, Vec3 c);
// The unit normal of the face with corners t0..t3 in their stored order: from
// t3, t2, t1, or from t2, t1, t0 when the first three make no proper triangle.
Vec3 faceNormalOfCorners(Vec3 t0, Vec3 t1, Vec3 t2, Vec3 t3);
