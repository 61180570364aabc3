#pragma once
// 4 x 4 matrices in the convention of the scene: row vectors (v' = v x M),
// left-handed space, depth 0 at the near plane and 1 at the far plane.
#include "common/vector3.h"

struct Mat4 {
    float m[4][4];
};

Mat4 identityMatrix();
Mat4 multiplyMatrix(const Mat4& a, const Mat4& b);  // a then b
Mat4 scaleMatrix(float s);
Mat4 translationMatrix(float x, float y, float z);
Mat4 rotationXMatrix(float a);
Mat4 rotationYMatrix(float a);
Mat4 rotationZMatrix(float a);
// S x Rz(roll) x Rx(pitch) x Ry(yaw) x T: how every model is placed.
Mat4 worldMatrix(float x, float y, float z, float pitch, float yaw, float roll, float scale);
Mat4 lookAtMatrix(Vec3 eye, Vec3 at, Vec3 up);
Mat4 perspectiveMatrix(float fovY, float aspect, float zNear, float zFar);
// Point through a matrix, with the homogeneous w of the result.
void transformPoint(const Mat4& m, Vec3 p, float out[4]);
// (a, b, c) turned by pitch and then by yaw, the direction convention of the
// camera and of the body offsets.
Vec3 turnByPitchYaw(Vec3 v, float pitch, float yaw);
