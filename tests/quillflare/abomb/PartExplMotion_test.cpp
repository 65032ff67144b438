// The motion of one explosion particle over its first frames, against values
// worked out by hand: the radial birth point, the tilt of the emit angle, the
// flight in a straight line before the start balance, then the curl with its
// drift divisor and its ramp over the life, and the damping with and without
// the particle friction.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/quillflare/PartExplScene.h"
#include "host/noise.h"

namespace {

constexpr TimeValue kFrame = 160;

// The scene of every case: the emitter node at T = (10, -20, 5), not rotated;
// "Fire" keyed on at frame 1 and off at frame 2; rate mode at 60 particles a
// second; "Life Time" 1 s (L = 4800 ticks); a radial emitter of 8 by 8;
// "Speed" 4; "Rotation Life Var." 3; every variation 0; the rest at the
// defaults ("Start Balance" 0.09, "Rotation Speed" 3.5, "Dir. Drift" 0.5,
// "Center Drift" 0.35, "Friction" 0.15, "Particle Friction" 3).
//
// Births. Fire holds its value over [160, 319], so at the frame step ending
// at 160 a = 0 and the envelope is 1 (no attack, no sustain). q = 60 / 4800 =
// 0.0125 per tick, in single precision 0.0125000002, so P = trunc(1 / q) =
// trunc(79.9999988) = 79 and n = trunc(0.0125 x 79) - trunc(0.0125 x (79 -
// 160)) = trunc(0.9875) - trunc(-1.0125) = 0 - (-1) = 1: one particle, born at
// b0 = 160. No birth follows (Fire is off from 320).
//
// Draws. The bytes of 160 are 0xA0, 0, 0, 0, and the host's Perm(160) = 168 =
// 0xA8, Perm(0) = 208 = 0xD0, so the seed is 0xA8D0D0D0 + 0x8D6A65BC = 0x363B368C
// (mod 2^32). state = state x 214013 + 2531011: 0xBB962B1F, then 0x32355966;
// the draws (state >> 16) & 0x7FFF are r1 = 15254 and r2 = 12853.
//
// Birth point. g = 15254 x 1.9175345e-04 = 2.9250071 rad, m = 12853 x
// 1.5259255e-05 = 0.1961272; with W = H = 8 the local point is 8 m (cos g,
// sin g, 0) = R0 d with R0 = 1.5690176 and d = (cos g, sin g, 0) =
// (-0.9766369, 0.2148962, 0); the world point is T + R0 d. The tangent is
// q = (-d.y, d.x, 0) = z x d.
//
// Tilt. s = -0.0025 x 4 = -0.01 per tick; the angle about q is -EA (EA = "Emit
// Angle" x 0.017453292 = +-0.5235988 for +-30 degrees). The host's rotation is
// right-handed (v cos a + (q x v) sin a for v normal to q), and q x (-z) = -d,
// so (0, 0, -0.01) turns into v0 = 0.01 (sin EA d - cos EA z): with components
// (rho, zeta) along d and z, v0 = (0.005, -0.0086603) for +30 degrees (away
// from the centre line) and (-0.005, -0.0086603) for -30 (towards it).
// Everything after stays in the plane of d and z.
//
// Motion, once per frame step (dt = 160, dF = 1), for ages 0, 160, 320, ...:
// h = age / 4800 stays below the start balance 0.09 (432 ticks) in the frame
// steps ending at frames 1 to 3, so the particle flies straight; from frame 4
// (age 480, h = 0.1) on:
//   v^ = v / |v|; fa = v^ . (0, 0, -0.5) = -0.5 zeta^; fb = v^ . 0.35 d = 0.35 rho^;
//   D = (1 + fa if fa > 0) (1 + fb if fb > 0);
//   ramp = 1 + (h - 0.09) (3 - 1) / (1 - 0.09);
//   phi = ramp x 3.5 x |v| x 1 x 6.2831855 / D;
//   curl about q by phi: rho' = rho cos phi + zeta sin phi, zeta' = zeta cos phi - rho sin phi
//   (q x d = -z, q x z = d);
//   g = -(d . v^) = -rho^ (before the curl); damping = 1 - k + g k 3 when g > 0, else
//   1 - k, with k = 1 x 0.15^2 = 0.0225; v = v' x damping.
// Then in every step the position moves by v x 160: with R and Z its offsets
// along d and z from the emitter's centre T, R starts at R0 and Z at 0.
//
//  +30 degrees (fb > 0: D has both factors; g < 0: plain damping 0.9775)
//  frame  h       ramp       D          phi        rho          zeta          R          Z
//    1    0       -          -          -          0.005        -0.0086603    2.3690176  -1.3856407
//    3    0.0667  -          -          -          0.005        -0.0086603    3.9690176  -4.1569220
//    4    0.1     1.0219780  1.6837899  0.1334755  0.0037174561 -0.0090405279 4.5638105  -5.6034064
//    5    0.1333  1.0952381  1.6570892  0.1420782  0.0023458572 -0.0092626224 4.9391477  -7.0854260
//    6    0.1667  1.1684982  1.6122746  0.1522897  0.0008929964 -0.0092972863 5.0820271  -8.5729918
//  -30 degrees (fb < 0: D = 1 + fa; g > 0: particle friction, 1 - k + g k 3)
//    1    0       -          -          -          -0.005       -0.0086603    0.7690177  -1.3856407
//    3    0.0667  -          -          -          -0.005       -0.0086603    -0.8309823 -4.1569220
//    4    0.1     1.0219780  1.4330127  0.1568337  -0.0063620695 -0.0078604534 -1.8489134 -5.4145945
//    5    0.1333  1.0952381  1.3886504  0.1753970  -0.0077885641 -0.0067620478 -3.0950837 -6.4965222
//    6    0.1667  1.1684982  1.3277962  0.1996130  -0.0092302700 -0.0052281069 -4.5719269 -7.3330193
//  (damping at frames 4, 5, 6 for -30: 1.0112500, 1.0199662, 1.0284703)
struct Frame {
    int frame;
    double rho, zeta, r, z;
};
struct Case {
    const char *what;
    float emitAngle;
    Frame frames[5];
};
const Case kCases[] = {
    {"tilted away from the centre line",
     30.0f,
     {{1, 0.005, -0.0086602541, 2.3690176, -1.3856407},
      {3, 0.005, -0.0086602541, 3.9690176, -4.1569220},
      {4, 0.0037174561, -0.0090405279, 4.5638105, -5.6034064},
      {5, 0.0023458572, -0.0092626224, 4.9391477, -7.0854260},
      {6, 0.0008929964, -0.0092972863, 5.0820271, -8.5729918}}},
    {"tilted towards the centre line",
     -30.0f,
     {{1, -0.005, -0.0086602541, 0.7690177, -1.3856407},
      {3, -0.005, -0.0086602541, -0.8309823, -4.1569220},
      {4, -0.0063620695, -0.0078604534, -1.8489134, -5.4145945},
      {5, -0.0077885641, -0.0067620478, -3.0950837, -6.4965222},
      {6, -0.0092302700, -0.0052281069, -4.5719269, -7.3330193}}},
};

class ABombMotion : public ABombScene {};

TEST_F(ABombMotion, OneParticleOverItsFirstFrames) {
    // What the derivation takes from the host and the C runtime.
    ASSERT_EQ(Perm(160), 168);
    ASSERT_EQ(Perm(0), 208);
    srand(0x363B368Cu);
    ASSERT_EQ(rand(), 15254);
    ASSERT_EQ(rand(), 12853);

    const Point3 t(10.0f, -20.0f, 5.0f), d(-0.9766369f, 0.2148962f, 0.0f), z(0.0f, 0.0f, 1.0f);
    Matrix3 tm;
    tm.SetTrans(t);
    node->SetNodeTM(0, tm);
    FireKeyed(kFrame, 2 * kFrame);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 60.0f);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f);
    pb->SetValue(ABOMB_RADIAL, 0, 1);
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 8.0f);
    pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, 8.0f);
    pb->SetValue(ABOMB_SPEED, 0, 4.0f);
    pb->SetValue(ABOMB_ROTATION_LIFE_VAR, 0, 3.0f);

    ParticleObject *po = GetParticleInterface(bomb);
    for (const Case &c : kCases) {
        pb->SetValue(ABOMB_EMIT_ANGLE, 0, c.emitAngle);
        for (const Frame &f : c.frames) {
            TimeValue at = f.frame * kFrame;
            bomb->UpdateParticles(at, node);
            ASSERT_EQ(bomb->LiveCount(), 1) << c.what << ", frame " << f.frame;
            EXPECT_EQ(po->ParticleAge(at, 0), (f.frame - 1) * kFrame) << c.what;
            EXPECT_EQ(po->ParticleLife(at, 0), 4800) << c.what;
            Point3 v = po->ParticleVelocity(at, 0), p = po->ParticlePosition(at, 0) - t;
            // Velocities of about 0.01: 1e-7 is well below what a wrong
            // branch changes (the particle friction alone moves 3%).
            EXPECT_NEAR(v % d, f.rho, 1e-7) << c.what << ", frame " << f.frame;
            EXPECT_NEAR(v.z, f.zeta, 1e-7) << c.what << ", frame " << f.frame;
            EXPECT_NEAR(v % Point3(-d.y, d.x, 0.0f), 0.0, 1e-7) << c.what << ", frame " << f.frame;
            EXPECT_NEAR(p % d, f.r, 2e-5) << c.what << ", frame " << f.frame;
            EXPECT_NEAR(p % z, f.z, 2e-5) << c.what << ", frame " << f.frame;
            EXPECT_NEAR(p % Point3(-d.y, d.x, 0.0f), 0.0, 2e-5) << c.what << ", frame " << f.frame;
        }
    }
}

}  // namespace
