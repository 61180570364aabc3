#pragma once
// Three-float vectors and the angle helpers every room shares.
// All arithmetic is float32 so that every machine computes the same values.

struct Vec3 {
    float x, y, z;
};

inline Vec3 vec3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 add3(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub3(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scale3(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline float dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross3(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length3(Vec3 v);
// The distance between (ax, az) and (bx, bz) on the ground, heights left out.
float horizontalDistance(float ax, float az, float bx, float bz);

// Divides v by its length in place; a zero vector stays zero.
void normalize3(Vec3& v);
// For unit vectors: acos of the float32 dot product, 0 above 1, pi below -1.
float angleBetween(Vec3 u, Vec3 v);
// Turns the 2-D vector (c, s) by angle.
void rotatePair(float& s, float& c, float angle);
// Roll a, pitch b, yaw c: model space to world space.
void rotateToWorld(Vec3& v, float a, float b, float c);
// Yaw a, pitch b, roll c: world to view (called with the negated camera angles).
void rotateToView(Vec3& v, float a, float b, float c);
// atan2, and 0 when both arguments are 0.
float atan2Safe(float y, float x);
// Quantises to 0.01 degree and brings the angle into -180..180 degrees.
void wrapAngle(float& a);
// Turns v about axis by angle.
void rotateAboutAxis(Vec3& v, Vec3 axis, float angle);
// The direction of yaw a and pitch b: (sin a cos b, sin b, cos a cos b).
Vec3 directionFromAngles(float yaw, float pitch);
