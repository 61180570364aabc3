/*
 * Checks the angle and vector helpers against results known beforehand: wrapping into plus or
 * minus pi, turning a pair or a vector, measuring between directions and normalising. Wrapping,
 * turning and normalising change their argument in place, so the cases fill a local variable, call
 * the helper and read the variable back. Results that go through sines or roots get a small
 * tolerance, while a zero pair must stay exactly zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/vector3.h"

TEST(WrapAngle, QuantisesToHundredthsOfADegreeAndWraps) {
    struct Case { float in; float outDegrees; } cases[] = {
        {0.0f, 0.0f},
        {0.5f, 28.64f},                 // 2864.789 hundredths truncated
        {-0.5f, -28.64f},
        {3.2f, -176.66f},               // 18334 - 36000
        {-3.2f, 176.66f},
        {7.0f, 41.07f},                 // 40107 % 36000 = 4107
        {3.14159265f, 180.0f},          // exactly 18000 stays
        {-3.14159265f, -180.0f},
    };
    for (const auto& c : cases) {
        float a = c.in;
        wrapAngle(a);
        // The divisor is a hundredth of a degree in radians, so the comparison is made in whole
        // hundredths: -3.2 gives -18334, and adding 36000 gives 17666.
        EXPECT_NEAR(a / 0.00017453288f, c.outDegrees * 100.0f, 0.01f) << "input " << c.in;
        EXPECT_LE(fabsf(a), 3.1416f);
    }
    float big = 1e20f;  // must not be undefined behaviour
    wrapAngle(big);
    EXPECT_LE(fabsf(big), 3.1416f);
}

TEST(RotatePair, TurnsAndKeepsZero) {
    float s = 0.0f, c = 1.0f;
    rotatePair(s, c, 3.14159265f / 2);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    EXPECT_NEAR(c, 0.0f, 1e-6f);
    float zs = 0.0f, zc = 0.0f;
    rotatePair(zs, zc, 1.0f);
    EXPECT_EQ(zs, 0.0f);
    EXPECT_EQ(zc, 0.0f);
    float ls = 3.0f, lc = 4.0f;  // length is kept
    rotatePair(ls, lc, 0.7f);
    EXPECT_NEAR(sqrtf(ls * ls + lc * lc), 5.0f, 1e-5f);
}

TEST(AngleBetween, ClampsBeyondUnitDot) {
    // The square of this value is slightly above 1, where an unclamped acosf would return NaN
    // instead of 0 or pi.
    Vec3 x{1.0000001f, 0, 0};
    EXPECT_EQ(angleBetween(x, Vec3{1.0000001f, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(angleBetween(x, Vec3{-1.0000001f, 0, 0}), 3.14159265f);
    EXPECT_NEAR(angleBetween(Vec3{1, 0, 0}, Vec3{0, 1, 0}), 3.14159265f / 2, 1e-6f);
}

TEST(RotateAboutAxis, TurnsAboutAnyAxis) {
    Vec3 v{1, 0, 0};
    rotateAboutAxis(v, Vec3{0, 1, 0}, 3.14159265f / 2);  // about y: +x goes to -z
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(fabsf(v.z), 1.0f, 1e-5f);
    Vec3 w{0, 0, 1};
    rotateAboutAxis(w, Vec3{0, 0, 1}, 1.0f);  // a vector on the axis stays
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
    EXPECT_NEAR(w.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w.z, 1.0f, 1e-5f);
    Vec3 u{0.3f, 0.4f, 0.5f};
    Vec3 axis{1, 1, 0};
    normalize3(axis);
    float before = dot3(u, axis);
    rotateAboutAxis(u, axis, 2.0f);  // the component along the axis is kept
    EXPECT_NEAR(dot3(u, axis), before, 1e-5f);
}

TEST(Normalize3, ZeroStaysZero) {
    Vec3 z{0, 0, 0};
    normalize3(z);
    EXPECT_EQ(z.x, 0.0f);
    Vec3 v{3, 0, 4};
    normalize3(v);
    EXPECT_NEAR(length3(v), 1.0f, 1e-6f);
}
