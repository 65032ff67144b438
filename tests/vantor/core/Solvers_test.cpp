/*
 * Tests the solvers for degrees one to four against polynomials whose real roots are known.
 * FromRoots multiplies a polynomial out of its roots, Solve picks the solver by the number of
 * coefficients and sorts what it returns, and Check compares the result with the expected roots.
 * Coefficients run from the constant term upwards, and a repeated root is expected once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vantor/core/Solvers.h"

namespace {

typedef int (*Solver)(double c[], double s[]);
// Indexed by degree. Degree 0 has no solver, so Solve needs two to five coefficients.
const Solver kSolvers[] = {nullptr, solveLinear, solveQuadric, solveCubic, solveQuartic};

// Coefficients, constant term first, of lead * (x - r0)(x - r1)... times each
// extra factor given as (c0, c1, c2) for an irreducible quadric.
std::vector<double> FromRoots(double lead, const std::vector<double> &roots,
                              const std::vector<std::vector<double>> &factors = {}) {
    std::vector<double> c = {lead};
    auto multiply = [&c](const std::vector<double> &f) {
        // The product of m and n coefficients has m + n - 1. For FromRoots(2, {1.5}), {2} times
        // {-1.5, 1} gives {-3, 2}, which is 2x - 3.
        std::vector<double> r(c.size() + f.size() - 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i)
            for (size_t j = 0; j < f.size(); ++j)
                r[i + j] += c[i] * f[j];
        c = r;
    };
    for (double root : roots)
        multiply({-root, 1.0});
    for (const auto &f : factors)
        multiply(f);
    return c;
}

std::vector<double> Solve(std::vector<double> c) {
    // Room for four roots, the most a quartic has. An entry that is counted but never written
    // shows up as 99.
    double s[4] = {99, 99, 99, 99};
    int n = kSolvers[c.size() - 1](c.data(), s);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, int(c.size()) - 1);
    // The EXPECTs above do not stop the test, so a negative count is raised to 0 before it forms
    // the range.
    std::vector<double> roots(s, s + std::max(0, n));
    std::sort(roots.begin(), roots.end());
    return roots;
}

struct Case {
    const char *what;
    std::vector<double> coefficients;
    std::vector<double> roots;  // sorted
};

void Check(const Case &c, double tolerance) {
    std::vector<double> got = Solve(c.coefficients);
    // An ASSERT, because the loop below would index past the expected roots if there were more
    // results.
    ASSERT_EQ(got.size(), c.roots.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.roots[i], tolerance) << c.what << " root " << i;
}

}  // namespace

TEST(Solvers, RootsOfPolynomialsFromKnownRoots) {
    // The extra factors have no real roots: x^2 + x + 3 has the discriminant 1 - 12 = -11, and x^2
    // + 2x + 2 has 4 - 8 = -4.
    const Case cases[] = {
        {"linear", FromRoots(2, {1.5}), {1.5}},
        {"linear negative", FromRoots(-4, {-3}), {-3}},
        {"constant", {5, 0}, {}},
        {"x^2 - 1", {-1, 0, 1}, {-1, 1}},
        {"x^2 + 1", {1, 0, 1}, {}},
        {"x^2 + 2x + 1", {1, 2, 1}, {-1}},
        {"quadric scaled", FromRoots(-3, {-2, 5}), {-2, 5}},
        {"quadric close roots", FromRoots(1, {0.25, 0.5}), {0.25, 0.5}},
        {"cubic 1 2 3", {-6, 11, -6, 1}, {1, 2, 3}},
        {"cubic scaled", FromRoots(2.5, {-4, 0.5, 7}), {-4, 0.5, 7}},
        {"cubic one real", FromRoots(1, {2}, {{1, 0, 1}}), {2}},
        {"cubic one real negative", FromRoots(-2, {-1.5}, {{3, 1, 1}}), {-1.5}},
        {"cubic double root", FromRoots(1, {-2, 1, 1}), {-2, 1}},
        {"cubic triple root", FromRoots(1, {3, 3, 3}), {3}},
        {"quartic four", FromRoots(1, {-2, -0.5, 1, 3}), {-2, -0.5, 1, 3}},
        {"quartic scaled", FromRoots(-0.5, {-3, 0.25, 2, 4}), {-3, 0.25, 2, 4}},
        {"quartic two real", FromRoots(2, {-1, 3}, {{2, 2, 1}}), {-1, 3}},
        {"quartic none", FromRoots(1, {}, {{1, 0, 1}, {4, 0, 1}}), {}},
        {"quartic symmetric", FromRoots(1, {-2, -1, 1, 2}), {-2, -1, 1, 2}},
    };
    for (const Case &c : cases)
        Check(c, 1e-6);
}

TEST(Solvers, QuarticWithZeroConstantAppendsZero) {
    // x^4 - x^2: the cubic x^3 - x gives 1, about 0 and -1, then 0 is appended.
    double c[5] = {0, 0, -1, 0, 1}, s[4];
    // Called directly and not through Solve, whose sorting would hide the order of the roots.
    ASSERT_EQ(solveQuartic(c, s), 4);
    EXPECT_NEAR(s[0], 1, 1e-9);
    EXPECT_NEAR(s[1], 0, 1e-9);
    EXPECT_NEAR(s[2], -1, 1e-9);
    EXPECT_EQ(s[3], 0);

    // Here 0 is a root only once, so the cubic left after taking out x has the roots -1, 2 and 5.
    Check({"quartic with zero root", FromRoots(3, {-1, 0, 2, 5}), {-1, 0, 2, 5}}, 1e-6);
}

TEST(Solvers, ZeroLeadingCoefficientSolvesTheLowerDegree) {
    // The trailing zeros still count towards the size, so {-3, 2, 0} goes to solveQuadric, which
    // must solve 2x - 3 = 0 and give 1.5. {4, 2, 0, 0} has to drop two degrees. With all
    // coefficients zero every x is a solution, and the expected answer is no roots.
    const Case cases[] = {
        {"quadric as linear", {-3, 2, 0}, {1.5}},
        {"quadric as constant", {1, 0, 0}, {}},
        {"cubic as quadric", {-1, 0, 1, 0}, {-1, 1}},
        {"cubic as linear", {4, 2, 0, 0}, {-2}},
        {"quartic as cubic", {-6, 11, -6, 1, 0}, {1, 2, 3}},
        {"quartic as quadric", {1, 2, 1, 0, 0}, {-1}},
        {"all zero", {0, 0, 0, 0, 0}, {}},
    };
    for (const Case &c : cases)
        Check(c, 1e-9);
}
