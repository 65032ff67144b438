// Real roots of polynomials of degree 1 to 4, in closed form: Cardano for
// cubics (the trigonometric form when all three roots are real) and Ferrari's
// reduction for quartics.
//
// c[0] is the constant term up to c[n], the coefficient of x^n; the roots are
// written to s, which holds at least n values, and their number is answered.
// Roots are given in no particular order, and a repeated root may be given
// once or more. A leading coefficient of zero solves the lower degree.
#pragma once

#include "vantor/core/api.h"

VANTOR_API int solveLinear(double c[2], double s[1]);
VANTOR_API int solveQuadric(double c[3], double s[2]);
VANTOR_API int solveCubic(double c[4], double s[3]);
VANTOR_API int solveQuartic(double c[5], double s[4]);
