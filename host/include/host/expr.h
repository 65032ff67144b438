// Expressions typed by the user, such as key times in the track view ("n + 10").
// Scalar variables are defined first; an expression text is then loaded
// (parsed) once and evaluated for given variable values.
//
// The language: decimal numbers (with fraction and exponent), variable names,
// the operators + - * / ^ (power, right associative), unary minus and plus,
// and parentheses. Names are case-sensitive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/api.h"

#define EXPR_NORMAL 0
#define EXPR_INVALID 1

class HOST_API Expr {
public:
    Expr();
    ~Expr();
    Expr(const Expr &) = delete;
    Expr &operator=(const Expr &) = delete;

    // Defines a scalar variable; its register index (the order of definition),
    // or the index it already has; -1 when there is no memory for it.
    int defVar(const char *name);
    // Parses text; EXPR_NORMAL when it is a complete expression over defined
    // variables, else EXPR_INVALID and nothing is loaded.
    int load(const char *text);
    // Non-zero when an expression is loaded.
    int isLoaded() const { return root != nullptr; }
    // Evaluates the loaded expression with regs[i] as the value of variable i;
    // EXPR_INVALID when nothing is loaded or a variable has no value given.
    int eval(float &answer, int regCount, const float *regs) const;

    struct Node;

private:
    std::vector<std::string> vars;
    Node *root = nullptr;
};
