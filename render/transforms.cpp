/*
 * Builds and applies 4 x 4 matrices for row vectors: a point multiplies from the left and the
 * translation sits in row 3. In a product the left matrix therefore acts first. View space has z
 * pointing forward, and projected depth runs from 0 to 1.
 */
#include "render/transforms.h"

#include <cmath>

Mat4 identityMatrix() {
    Mat4 r{};
    for (int i = 0; i < 4; i++) r.m[i][i] = 1.0f;
    return r;
}

Mat4 multiplyMatrix(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Mat4 scaleMatrix(float s) {
    Mat4 r = identityMatrix();
    r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
    return r;
}

Mat4 translationMatrix(float x, float y, float z) {
    Mat4 r = identityMatrix();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Mat4 rotationXMatrix(float a) {
    Mat4 r = identityMatrix();
    float c = cosf(a), s = sinf(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// A quarter turn takes +z to +x.
Mat4 rotationYMatrix(float a) {
    Mat4 r = identityMatrix();
    float c = cosf(a), s = sinf(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Mat4 rotationZMatrix(float a) {
    Mat4 r = identityMatrix();
    float c = cosf(a), s = sinf(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// Scales, then rolls, pitches, yaws and moves, in that order; moving earlier would turn and scale
// the position too. Zero angles skip a product that would change nothing.
Mat4 worldMatrix(float x, float y, float z, float pitch, float yaw, float roll, float scale) {
    Mat4 r = scaleMatrix(scale);
    if (roll != 0.0f) r = multiplyMatrix(r, rotationZMatrix(roll));
    if (pitch != 0.0f) r = multiplyMatrix(r, rotationXMatrix(pitch));
    if (yaw != 0.0f) r = multiplyMatrix(r, rotationYMatrix(yaw));
    return multiplyMatrix(r, translationMatrix(x, y, z));
}

// The axes fill the columns, and the last row moves eye to the origin. eye and at must differ, and
// up must not be parallel to the line between them, or an axis has no length.
Mat4 lookAtMatrix(Vec3 eye, Vec3 at, Vec3 up) {
    Vec3 zAxis = sub3(at, eye);
    normalize3(zAxis);
    Vec3 xAxis = cross3(up, zAxis);
    normalize3(xAxis);
    Vec3 yAxis = cross3(zAxis, xAxis);
    Mat4 r = identityMatrix();
    r.m[0][0] = xAxis.x; r.m[0][1] = yAxis.x; r.m[0][2] = zAxis.x;
    r.m[1][0] = xAxis.y; r.m[1][1] = yAxis.y; r.m[1][2] = zAxis.y;
    r.m[2][0] = xAxis.z; r.m[2][1] = yAxis.z; r.m[2][2] = zAxis.z;
    r.m[3][0] = -dot3(xAxis, eye);
    r.m[3][1] = -dot3(yAxis, eye);
    r.m[3][2] = -dot3(zAxis, eye);
    return r;
}

Mat4 perspectiveMatrix(float fovY, float aspect, float zNear, float zFar) {
    Mat4 r{};
    float yScale = 1.0f / tanf(fovY * 0.5f);
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    // Depth after the division by w is 0 at zNear and 1 at zFar; w is the view-space z, through
    // the 1 in m[2][3].
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

// out[3] is w, and the division by it is left to the caller.
void transformPoint(const Mat4& m, Vec3 p, float out[4]) {
    for (int j = 0; j < 4; j++)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// Pitch first, then yaw. Forward (0, 0, 1) becomes (cos pitch * sin yaw, sin pitch, cos pitch *
// cos yaw), so positive pitch looks up, the opposite sense to rotationXMatrix.
Vec3 turnByPitchYaw(Vec3 v, float pitch, float yaw) {
    float cp = cosf(pitch), sp = sinf(pitch);
    float b = v.y * cp + v.z * sp;
    float c = v.z * cp - v.y * sp;
    float cw = cosf(yaw), sw = sinf(yaw);
    // Needs c from before the yaw, so it must stay ahead of the next line.
    float a = v.x * cw + c * sw;
    c = c * cw - v.x * sw;
    return Vec3{a, b, c};
}
