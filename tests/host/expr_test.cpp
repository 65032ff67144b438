/*
 * Runs texts through the expression parser and evaluator: variables are defined first, load parses
 * against them, and eval takes their values in the order of definition.
 */
#include <gtest/gtest.h>

#include "host/expr.h"

TEST(Expr, EvaluatesArithmeticOverItsVariables) {
    // Powers group from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512, and bind tighter than a leading
    // minus, so -2 ^ 2 is -4.
    struct Row {
        const char *text;
        float n, m, answer;
    } rows[] = {
        {"n", 3, 0, 3},           {"n + 10", 3, 0, 13}, {"2*n - m/4", 3, 8, 4},        {"-(n + 1) * 2", 3, 0, -8},
        {"2 ^ 3 ^ 2", 0, 0, 512}, {"-2 ^ 2", 0, 0, -4}, {" 1.5e1 + .5 ", 0, 0, 15.5f}, {"n*m+n", 2, 5, 12},
    };
    for (const Row &r : rows) {
        Expr e;
        EXPECT_EQ(e.defVar("n"), 0);
        EXPECT_EQ(e.defVar("m"), 1);
        ASSERT_EQ(e.load(r.text), EXPR_NORMAL) << r.text;
        float regs[2] = {r.n, r.m}, answer = 0;
        ASSERT_EQ(e.eval(answer, 2, regs), EXPR_NORMAL);
        EXPECT_FLOAT_EQ(answer, r.answer) << r.text;
    }
}

TEST(Expr, RefusesWhatIsNotAnExpression) {
    for (const char *text : {"", "n*", "(n", "n)", "x + 1", "1 2", "n $ 2", "*3"}) {
        Expr e;
        e.defVar("n");
        EXPECT_EQ(e.load(text), EXPR_INVALID) << text;
        EXPECT_FALSE(e.isLoaded());
        float answer = 7;
        EXPECT_EQ(e.eval(answer, 0, nullptr), EXPR_INVALID);
        // A failed eval leaves the caller's answer as it was.
        EXPECT_EQ(answer, 7);
    }
    Expr e;
    EXPECT_EQ(e.load(nullptr), EXPR_INVALID);
    e.defVar("n");
    ASSERT_EQ(e.load("n"), EXPR_NORMAL);
    float answer = 0;
    EXPECT_EQ(e.eval(answer, 0, nullptr), EXPR_INVALID);  // no value given for n
}
