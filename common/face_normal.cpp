/*
 * Derives a face normal from three of four corners, taking another three when the first are nearly
 * collinear.
 */
#include "common/face_normal.h"

#include <cmath>

bool isProperTriangle(Vec3 a, Vec3 b, Vec3 c) {
    float d = length3(sub3(a, b));
    float h = length3(sub3(c, a));
    float u = length3(sub3(b, c));
    float excess;
    if (d > h && d > u)
        excess = d - h - u;
    else if (h > d && h > u)
        excess = h - d - u;
    else if (u > d && u > h)
        excess = u - d - h;
    else
        return true;  // no strictly longest side
    // The excess is zero or negative apart from rounding: sides 3, 4, 5 give -2, proper; 1, 1, 2
    // give 0, degenerate.
    return fabsf(excess) >= 0.0001f;
}

Vec3 faceNormalOfCorners(Vec3 t0, Vec3 t1, Vec3 t2, Vec3 t3) {
    Vec3 n = isProperTriangle(t3, t2, t1) ? cross3(sub3(t2, t3), sub3(t1, t2)) : cross3(sub3(t1, t2), sub3(t0, t1));
    normalize3(n);
    return n;
}
