// ParamDecl: one parameter as a plug-in declares it, the descriptor row of its
// block (type, pid, animatable flag, name, limits) together with the factory
// setting a new or reset block gets.
//
// A plug-in lists its parameters once, in constant tables of these rows, one
// table per (nested) block, in the order of the block's rows. ParamRows turns
// a table into the null-terminated ParameterDesc rows that CreateParameterBlock
// and the block conversion take; WriteParamDefaults writes the factory
// settings of a table into a block at time 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vantor/core/ParamBlock2.h"
#include "vantor/core/api.h"

// No limit: 1e30 in a float row, and the max of the Point3 and colour rows,
// which carry the integer whose bit pattern is that float.
constexpr double kParamNoLimit = 1e30;
constexpr int32_t kParamNoLimitBits = 1900671690;

// One alpha key of a gradient's factory setting.
struct ParamAlphaKey {
    float position, alpha;
    bool spline;  // else linear
};

// A factory setting: none (the value the block makes is kept), a number (the
// float form for a float row, the integer form for any other), a colour, a
// vector, or the alpha keys written into the block's own gradient.
struct ParamDefault {
    enum Form : int32_t { NONE, NUMBER, COLOR, POINT3, ALPHA_KEYS };
    Form form;
    double x, y, z;
    const ParamAlphaKey *keys;
    int32_t keyCount;

    constexpr ParamDefault() : form(NONE), x(0), y(0), z(0), keys(nullptr), keyCount(0) {}
    constexpr ParamDefault(double v) : form(NUMBER), x(v), y(0), z(0), keys(nullptr), keyCount(0) {}
    constexpr ParamDefault(Form f, double x, double y, double z, const ParamAlphaKey *keys = nullptr, int32_t n = 0)
        : form(f), x(x), y(y), z(z), keys(keys), keyCount(n) {}
};

constexpr ParamDefault kNoDefault{};
constexpr ParamDefault DefaultColor(double r, double g, double b) {
    return ParamDefault(ParamDefault::COLOR, r, g, b);
}
constexpr ParamDefault DefaultPoint3(double x, double y, double z) {
    return ParamDefault(ParamDefault::POINT3, x, y, z);
}
// The keys are made in table order, so they get the key ids 1, 2, 3 ...
template <size_t N>
constexpr ParamDefault DefaultKeys(const ParamAlphaKey (&keys)[N]) {
    return ParamDefault(ParamDefault::ALPHA_KEYS, 0, 0, 0, keys, int32_t(N));
}

struct ParamDecl {
    int32_t type;  // PARAM_FLOAT ... PARAM_FLAGS; nested blocks are rows of their own (ParamBlockRow)
    int32_t pid;
    int32_t animatable;
    const char *name;
    // In the row's own unit: floats in a float row (stored as their bit
    // patterns), integers in any other.
    double min, max;
    ParamDefault value;
};

// The descriptor row of a declaration.
VANTOR_API ParameterDesc ParamDescOf(const ParamDecl &decl);
// A nested-block row (its max is the nested block's version) and the end row.
VANTOR_API ParameterDesc ParamBlockRow(int pid, const char *name, int version, ParameterDesc *rows);
VANTOR_API ParameterDesc ParamEndRow();

// Writes the factory setting of decl into block at time 0 (nothing for a null
// block or a row without one). A gradient the block does not hand out is
// skipped.
VANTOR_API void WriteParamDefault(ParameterBlock *block, const ParamDecl &decl);

template <size_t N>
void WriteParamDefaults(ParameterBlock *block, const ParamDecl (&decls)[N]) {
    for (const ParamDecl &d : decls)
        WriteParamDefault(block, d);
}

// The descriptor rows of a table of N declarations and the end row.
template <size_t N>
class ParamRows {
public:
    explicit ParamRows(const ParamDecl (&decls)[N]) {
        for (size_t i = 0; i < N; ++i)
            rows[i] = ParamDescOf(decls[i]);
        rows[N] = ParamEndRow();
    }
    ParamRows(const ParamRows &) = delete;
    ParamRows &operator=(const ParamRows &) = delete;
    ParameterDesc *Rows() { return rows; }

private:
    ParameterDesc rows[N + 1];
};
