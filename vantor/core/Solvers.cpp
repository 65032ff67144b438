#include "vantor/core/Solvers.h"

#include <cmath>

namespace {

const double kEpsilon = 1e-9;
const double kPi = 3.14159265358979323846;

bool IsZero(double x) {
    return x > -kEpsilon && x < kEpsilon;
}

}  // namespace

int solveLinear(double c[2], double s[1]) {
    if (IsZero(c[1]))
        return 0;
    s[0] = -c[0] / c[1];
    return 1;
}

int solveQuadric(double c[3], double s[2]) {
    if (c[2] == 0.0)
        return solveLinear(c, s);

    // x^2 + 2px + q = 0
    double p = c[1] / (2 * c[2]);
    double q = c[0] / c[2];
    double D = p * p - q;

    if (IsZero(D)) {
        s[0] = -p;
        return 1;
    }
    if (D < 0)
        return 0;
    double sqrtD = std::sqrt(D);
    s[0] = sqrtD - p;
    s[1] = -sqrtD - p;
    return 2;
}

int solveCubic(double c[4], double s[3]) {
    if (c[3] == 0.0)
        return solveQuadric(c, s);

    // x^3 + Ax^2 + Bx + C = 0
    double A = c[2] / c[3];
    double B = c[1] / c[3];
    double C = c[0] / c[3];

    // With x = y - A/3 the quadratic term goes: y^3 + 3py + 2q = 0.
    double sqA = A * A;
    double p = (B - sqA / 3) / 3;
    double q = (2 * A * sqA / 27 - A * B / 3 + C) / 2;

    double cbP = p * p * p;
    double D = q * q + cbP;

    int num;
    if (IsZero(D)) {
        if (IsZero(q)) {  // one triple root
            s[0] = 0;
            num = 1;
        } else {  // one single and one double root
            double u = std::cbrt(-q);
            s[0] = 2 * u;
            s[1] = -u;
            num = 2;
        }
    } else if (D < 0) {  // three real roots
        double phi = std::acos(-q / std::sqrt(-cbP)) / 3;
        double t = 2 * std::sqrt(-p);
        s[0] = t * std::cos(phi);
        s[1] = -t * std::cos(phi + kPi / 3);
        s[2] = -t * std::cos(phi - kPi / 3);
        num = 3;
    } else {  // one real root
        double sqrtD = std::sqrt(D);
        s[0] = std::cbrt(sqrtD - q) - std::cbrt(sqrtD + q);
        num = 1;
    }

    double sub = A / 3;
    for (int i = 0; i < num; ++i)
        s[i] -= sub;
    return num;
}

int solveQuartic(double c[5], double s[4]) {
    if (c[4] == 0.0)
        return solveCubic(c, s);

    // x^4 + Ax^3 + Bx^2 + Cx + D = 0
    double A = c[3] / c[4];
    double B = c[2] / c[4];
    double C = c[1] / c[4];
    double D = c[0] / c[4];

    // With x = y - A/4 the cubic term goes: y^4 + py^2 + qy + r = 0.
    double sqA = A * A;
    double p = -3.0 / 8 * sqA + B;
    double q = 1.0 / 8 * sqA * A - 1.0 / 2 * A * B + C;
    double r = -3.0 / 256 * sqA * sqA + 1.0 / 16 * sqA * B - 1.0 / 4 * A * C + D;

    double coeffs[4];
    int num;
    if (IsZero(r)) {
        // y(y^3 + py + q) = 0
        coeffs[0] = q;
        coeffs[1] = p;
        coeffs[2] = 0;
        coeffs[3] = 1;
        num = solveCubic(coeffs, s);
        s[num++] = 0;
    } else {
        // Solve the resolvent cubic and take one root...
        coeffs[0] = 1.0 / 2 * r * p - 1.0 / 8 * q * q;
        coeffs[1] = -r;
        coeffs[2] = -1.0 / 2 * p;
        coeffs[3] = 1;
        solveCubic(coeffs, s);
        double z = s[0];

        // ...to split the quartic into two quadrics.
        double u = z * z - r;
        double v = 2 * z - p;
        if (IsZero(u))
            u = 0;
        else if (u > 0)
            u = std::sqrt(u);
        else
            return 0;
        if (IsZero(v))
            v = 0;
        else if (v > 0)
            v = std::sqrt(v);
        else
            return 0;

        coeffs[0] = z - u;
        coeffs[1] = q < 0 ? -v : v;
        coeffs[2] = 1;
        num = solveQuadric(coeffs, s);

        coeffs[0] = z + u;
        coeffs[1] = q < 0 ? v : -v;
        coeffs[2] = 1;
        num += solveQuadric(coeffs, s + num);
    }

    double sub = A / 4;
    for (int i = 0; i < num; ++i)
        s[i] -= sub;
    return num;
}
