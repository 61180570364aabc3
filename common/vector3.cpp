/*
 * Float32 lengths, angles and rotations, with angles in radians. The three-axis turns are chains
 * of one planar rotation on two components at a time, so the order of the calls and of each pair
 * decides the result.
 */
#include "common/vector3.h"

#include <cmath>

#include "common/units.h"

float length3(Vec3 v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

float horizontalDistance(float ax, float az, float bx, float bz) {
    float dx = ax - bx, dz = az - bz;
    return sqrtf(dx * dx + dz * dz);
}

void normalize3(Vec3& v) {
    float len = length3(v);
    if (len == 0.0f) return;
    v.x /= len;
    v.y /= len;
    v.z /= len;
}

float angleBetween(Vec3 u, Vec3 v) {
    volatile float d = u.x * v.x + u.y * v.y + u.z * v.z;  // rounded to float32
    float dot = d;
    // Rounding can push the dot product of unit vectors just past 1 or -1, where acosf gives NaN.
    if (dot > 1.0f) return 0.0f;
    if (dot < -1.0f) return kPi;
    return acosf(dot);
}

void rotatePair(float& s, float& c, float angle) {
    if (s == 0.0f && c == 0.0f) return;
    float r = sqrtf(s * s + c * c);
    float t = atan2f(s, c) + angle;
    s = r * sinf(t);
    c = r * cosf(t);
}

void rotateToWorld(Vec3& v, float a, float b, float c) {
    rotatePair(v.x, v.y, a);
    rotatePair(v.y, v.z, b);
    rotatePair(v.x, v.z, c);
}

// Undoes rotateToWorld(v, a, b, c) when called with (-c, -b, -a), up to rounding.
void rotateToView(Vec3& v, float a, float b, float c) {
    rotatePair(v.x, v.z, a);
    rotatePair(v.y, v.z, b);
    rotatePair(v.x, v.y, c);
}

float atan2Safe(float y, float x) {
    if (y == 0.0f && x == 0.0f) return 0.0f;
    return atan2f(y, x);
}

void wrapAngle(float& a) {
    float scaled = a * 5729.5791f;
    // Out-of-range values would make the conversion undefined; clamp them first.
    if (!(scaled > -2.0e9f)) scaled = -2.0e9f;
    if (scaled > 2.0e9f) scaled = 2.0e9f;
    // NaN arrives here as -2.0e9, because the first clamp is a negated test. An angle of 3.5 gives
    // 20053, wraps to -15947 and returns as about -2.783.
    int h = (int)scaled;  // hundredths of a degree, truncated toward zero
    int w = h % 36000;
    if (w > 18000) w -= 36000;
    if (w < -18000) w += 36000;
    a = (float)w * 0.00017453288f;
}

// Turns the axis onto y, rotates in the x-z plane, then undoes both turns in reverse order. The
// axis need not be unit length.
void rotateAboutAxis(Vec3& v, Vec3 axis, float angle) {
    float tilt = atan2Safe(sqrtf(axis.x * axis.x + axis.z * axis.z), axis.y);
    float heading = atan2Safe(axis.x, axis.z);
    rotatePair(v.x, v.z, -heading);
    rotatePair(v.z, v.y, -tilt);
    rotatePair(v.x, v.z, angle);
    rotatePair(v.z, v.y, tilt);
    rotatePair(v.x, v.z, heading);
}

Vec3 directionFromAngles(float yaw, float pitch) {
    float cb = cosf(pitch);
    return Vec3{sinf(yaw) * cb, sinf(pitch), cosf(yaw) * cb};
}
