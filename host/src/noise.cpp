// Four-dimensional simplex noise. The work is split between the two halves of
// the processor so that neither waits long on the other: the integer unit
// hashes the lattice points and looks up their gradients, the SSE2 unit does
// the geometry. Everything the noise needs lies in a few small tables (about
// 10 KB), of which one call reads a handful of lines.
//
// The lattice: skewing a point by s = F4 (x + y + z + w) along (1, 1, 1, 1)
// maps the simplices onto the unit cubes, each cut into 24 simplices by the
// order of the point's fractions in its cube. A simplex's corners are its
// cube's corner plus 0, 1, 2, 3 and 4 unit steps along the axes taken from the
// largest fraction down. Unskewing by G4 (sum of the skewed coordinates) gives
// the offsets from the corners in ordinary space. Every corner lies at squared
// distance 1/2 or more from the faces of its simplices that do not touch it,
// so the kernel (1/2 - r^2)^4 of each corner is 0 wherever that corner is not
// one of the point's five.
//
// Per call, the SoA lanes carry corners 1 to 4 (one register per axis, a lane
// per corner); corner 0, the cube's corner, is done on its own.
#include "host/noise.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace {

struct PermTable {
    int v[256];
};

// A fixed shuffle of 0..255 (Fisher-Yates driven by a xorshift generator).
constexpr PermTable MakePerm() {
    PermTable t{};
    for (int i = 0; i < 256; ++i)
        t.v[i] = i;
    uint32_t s = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        int j = int(s % uint32_t(i + 1));
        int swap = t.v[i];
        t.v[i] = t.v[j];
        t.v[j] = swap;
    }
    return t;
}

constexpr PermTable kPerm = MakePerm();

// Every table read of the noise has its index masked to the table's size and
// its base a static table. The checked build's traps on pointer arithmetic,
// object sizes and null pointers would cost the noise 40% of its time for no
// case they could catch, so these functions go without them (the other traps
// stay).
#define NOISE_TABLE_READS __attribute__((no_sanitize("pointer-overflow", "object-size", "null")))

constexpr float kF4 = 0.309016994374947f;  // (sqrt 5 - 1) / 4
constexpr float kG4 = 0.138196601125011f;  // (5 - sqrt 5) / 20

// All lengths are carried multiplied by kLambda, which spares the final
// scaling: a term (R - r^2)^4 g.r with R and r scaled by kLambda grows by
// kLambda^9. With the edge gradients the sum's largest magnitude (every
// gradient at its worst, found by searching the simplex) is 0.0159292215, and
// kLambda^9 = 62.769 brings it to 0.99987: the noise stays within [-1, 1].
constexpr float kLambda = 1.58398f;
constexpr float kRadius = 0.5f * kLambda * kLambda;
constexpr float kUnskew = -kG4 * kLambda;

// The linear part of the lattice hash: sum of coordinate * kAxis[axis]. It is
// folded and multiplied in 64 bits, and the top five bits of the product pick
// one of the 32 gradients.
constexpr uint32_t kAxis[4] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu};
constexpr uint64_t kMix = 0xD6E8FEB86659FD93ull;

NOISE_TABLE_READS inline unsigned Gradient(uint32_t linear) {
    return unsigned((uint64_t(linear ^ linear >> 16) * kMix) >> 59);
}

// Gradient i has component 0 on axis i >> 3 and +-1 on the others (bits 0..2
// of i, in axis order, set for -1): the 32 midpoints of the hypercube's edges.
constexpr int GradientComponent(int i, int axis) {
    int zero = i >> 3;
    if (axis == zero)
        return 0;
    int bit = axis < zero ? axis : axis - 1;
    return (i >> bit & 1) ? -1 : 1;
}

// The order of the fractions comes as six comparison bits: bit a (a = 0..3) is
// set when f[a] > f[(a + 1) & 3], bit 4 when f[0] > f[2], bit 5 when
// f[1] > f[3]. Axes are ranked by the comparisons they win, ties (possible only
// between equal fractions, where either simplex is right) by axis number.
constexpr int Rank(int order, int axis) {
    int wins[4] = {};
    for (int a = 0; a < 4; ++a)
        wins[(order >> a & 1) ? a : (a + 1) & 3]++;
    wins[(order >> 4 & 1) ? 0 : 2]++;
    wins[(order >> 5 & 1) ? 1 : 3]++;
    int rank = 0;
    for (int b = 0; b < 4; ++b)
        if (b != axis && (wins[axis] > wins[b] || (wins[axis] == wins[b] && axis < b)))
            rank++;
    return rank;  // 3 for the largest fraction
}

// Corner k (1..4) of the simplex steps along the axes of the k largest
// fractions.
constexpr bool Steps(int order, int axis, int corner) {
    return Rank(order, axis) >= 4 - corner;
}

struct Tables {
    // [order][axis][corner 1..4]: kLambda (k G4 - step), what the point's
    // offset from corner k adds to its offset from the cube's corner.
    alignas(64) float offset[64][4][4];
    // [order][corner 1..4]: what the corner's steps add to the linear hash.
    alignas(64) uint32_t hash[64][4];
    // [corner 1 + j][gradient]: the gradient spread over four 16-bit fields,
    // one per axis. Field bit 4 + j marks a 0 component of the corner's
    // gradient, bit 8 + j a component of -1; in the or of the four corners'
    // codes, bits 4..11 of each field name a row of soa.
    alignas(64) uint64_t code[4][32];
    // [zeros | minus signs << 4][corner]: one axis' gradient components.
    alignas(64) float soa[256][4];
    // [gradient][axis]
    alignas(64) float gradient[32][4];
};

constexpr Tables MakeTables() {
    Tables t{};
    for (int order = 0; order < 64; ++order)
        for (int j = 0; j < 4; ++j) {
            uint32_t hash = 0;
            for (int axis = 0; axis < 4; ++axis) {
                bool step = Steps(order, axis, j + 1);
                t.offset[order][axis][j] = kLambda * (float(j + 1) * kG4 - (step ? 1.0f : 0.0f));
                if (step)
                    hash += kAxis[axis];
            }
            t.hash[order][j] = hash;
        }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 32; ++i)
            for (int axis = 0; axis < 4; ++axis) {
                int g = GradientComponent(i, axis);
                if (g == 0)
                    t.code[j][i] |= uint64_t(1) << (16 * axis + 4 + j);
                if (g < 0)
                    t.code[j][i] |= uint64_t(1) << (16 * axis + 8 + j);
            }
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 4; ++j)
            t.soa[i][j] = (i >> j & 1) ? 0.0f : (i >> (4 + j) & 1) ? -1.0f : 1.0f;
    for (int i = 0; i < 32; ++i)
        for (int axis = 0; axis < 4; ++axis)
            t.gradient[i][axis] = float(GradientComponent(i, axis));
    return t;
}

constexpr Tables kTables = MakeTables();

struct Constants {
    float one[4] = {1, 1, 1, 1};
    float lambda[4] = {kLambda, kLambda, kLambda, kLambda};
    float unskew[4] = {kUnskew, kUnskew, kUnskew, kUnskew};
    float radius[4] = {kRadius, kRadius, kRadius, kRadius};
};
alignas(16) constexpr Constants kConstants{};

NOISE_TABLE_READS inline __m128 Load(const float *p) {
    return _mm_load_ps(p);
}

template <int i>
NOISE_TABLE_READS inline __m128 Lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

// One axis' gradient components of corners 1..4, from the or-ed codes.
NOISE_TABLE_READS inline __m128 Components(const Tables &tb, uint64_t code, int axis) {
    return Load(tb.soa[unsigned(code >> (16 * axis + 4)) & 0xFFu]);
}

// The sum of the four lanes, in every lane.
NOISE_TABLE_READS inline __m128 Sum(__m128 v) {
    v = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

int Perm(int i) {
    return kPerm.v[unsigned(i) & 255];
}

namespace {

// Reached through a pointer the compiler cannot follow, the constants stay
// memory operands instead of being rebuilt from scalars with shuffles.
[[gnu::always_inline]] inline const Constants &OpaqueConstants() {
    const Constants *cp = &kConstants;
    asm("" : "+r"(cp));
    if (!cp)
        __builtin_unreachable();
    return *static_cast<const Constants *>(__builtin_assume_aligned(cp, 16));
}

// The noise at one point. It has no branch, so where one function takes it at
// several points their steps run side by side.
[[gnu::always_inline]] NOISE_TABLE_READS inline float NoiseAt(const Constants &c, const Point3 &p, float t) {
    // Skew, and split into the cube (floor) and the fractions within it.
    __m128 v = _mm_setr_ps(p.x, p.y, p.z, t);
    __m128 skewed = _mm_add_ps(v, _mm_set1_ps(((p.x + p.y) + (p.z + t)) * kF4));
    __m128i truncated = _mm_cvttps_epi32(skewed);
    __m128 low = _mm_cvtepi32_ps(truncated);
    __m128 below = _mm_cmpgt_ps(low, skewed);
    __m128i cube = _mm_add_epi32(truncated, _mm_castps_si128(below));
    __m128 fraction = _mm_add_ps(_mm_sub_ps(skewed, low), _mm_and_ps(below, Load(c.one)));
    // Not-a-number and out-of-range coordinates land within the cube; a
    // not-a-number fraction becomes 0.
    __m128 f = _mm_min_ps(_mm_max_ps(fraction, _mm_setzero_ps()), Load(c.one));

    // The cube's coordinates go to the integer unit through memory.
    alignas(16) int32_t cubeAt[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(cubeAt), cube);
    asm("" : "+m"(cubeAt));
    // Masked to 6 bits, which the compiler then knows bound the table reads.
    unsigned order =
        (unsigned(
             _mm_movemask_ps(_mm_cmpgt_ps(fraction, _mm_shuffle_ps(fraction, fraction, _MM_SHUFFLE(0, 3, 2, 1))))) |
         unsigned(_mm_movemask_ps(_mm_cmpgt_ps(fraction, _mm_shuffle_ps(fraction, fraction, _MM_SHUFFLE(1, 0, 3, 2)))))
             << 4) &
        63;
    const Tables &tb = kTables;

    // Gradients of corners 1..4, gathered per axis.
    uint32_t linear = uint32_t(cubeAt[0]) * kAxis[0] + uint32_t(cubeAt[1]) * kAxis[1] + uint32_t(cubeAt[2]) * kAxis[2] +
                      uint32_t(cubeAt[3]) * kAxis[3];
    uint64_t code = tb.code[0][Gradient(linear + tb.hash[order][0])] |
                    tb.code[1][Gradient(linear + tb.hash[order][1])] |
                    tb.code[2][Gradient(linear + tb.hash[order][2])] | tb.code[3][Gradient(linear + tb.hash[order][3])];

    // The point's offset from corner 0, and corner 0's term (its squared
    // distance and product summed together), first: it needs no order.
    __m128 d = _mm_add_ps(_mm_mul_ps(f, Load(c.lambda)), _mm_mul_ps(Sum(f), Load(c.unskew)));
    __m128 squares = _mm_mul_ps(d, d);
    __m128 products = _mm_mul_ps(d, Load(tb.gradient[Gradient(linear)]));
    __m128 pair = _mm_add_ps(_mm_unpacklo_ps(squares, products), _mm_unpackhi_ps(squares, products));
    pair = _mm_add_ps(pair, _mm_movehl_ps(pair, pair));  // r^2, g.r
    __m128 k0 = _mm_max_ss(_mm_sub_ss(Load(c.radius), pair), _mm_setzero_ps());
    k0 = _mm_mul_ss(k0, k0);
    k0 = _mm_mul_ss(_mm_mul_ss(k0, k0), _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 1, 1, 1)));

    // The offsets from corners 1..4, the kernels and the gradients' products.
    __m128 dx = _mm_add_ps(Lane<0>(d), Load(tb.offset[order][0]));
    __m128 dy = _mm_add_ps(Lane<1>(d), Load(tb.offset[order][1]));
    __m128 dz = _mm_add_ps(Lane<2>(d), Load(tb.offset[order][2]));
    __m128 dw = _mm_add_ps(Lane<3>(d), Load(tb.offset[order][3]));
    __m128 r2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)),
                           _mm_add_ps(_mm_mul_ps(dz, dz), _mm_mul_ps(dw, dw)));
    __m128 dot =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, Components(tb, code, 0)), _mm_mul_ps(dy, Components(tb, code, 1))),
                   _mm_add_ps(_mm_mul_ps(dz, Components(tb, code, 2)), _mm_mul_ps(dw, Components(tb, code, 3))));
    __m128 k = _mm_max_ps(_mm_sub_ps(Load(c.radius), r2), _mm_setzero_ps());
    k = _mm_mul_ps(k, k);
    __m128 sum = _mm_mul_ps(_mm_mul_ps(k, k), dot);

    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(_mm_add_ss(sum, k0), _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(sum);
}

}  // namespace

NOISE_TABLE_READS float noise4(Point3 p, float t) {
    return NoiseAt(OpaqueConstants(), p, t);
}

NOISE_TABLE_READS void noise4n(const Point3 *p, int n, float t, float *out) {
    const Constants &c = OpaqueConstants();
    int i = 0;
    for (; n - i >= 4; i += 4) {
        out[i] = NoiseAt(c, p[i], t);
        out[i + 1] = NoiseAt(c, p[i + 1], t);
        out[i + 2] = NoiseAt(c, p[i + 2], t);
        out[i + 3] = NoiseAt(c, p[i + 3], t);
    }
    switch (n - i) {
        case 3:
            out[i + 2] = NoiseAt(c, p[i + 2], t);
            [[fallthrough]];
        case 2:
            out[i + 1] = NoiseAt(c, p[i + 1], t);
            [[fallthrough]];
        case 1:
            out[i] = NoiseAt(c, p[i], t);
            break;
        default:
            break;
    }
}

float bias(float a, float b) {
    if (!(a > 0.0f))
        return 0.0f;
    return float(std::pow(double(a), std::log(double(b)) / std::log(0.5)));
}

float gain(float a, float b) {
    if (a < 0.5f)
        return bias(2.0f * a, 1.0f - b) * 0.5f;
    return 1.0f - bias(2.0f - 2.0f * a, 1.0f - b) * 0.5f;
}

float threshold(float x, float a, float b) {
    if (x < a)
        return 0.0f;
    if (x >= b)
        return 1.0f;
    return (x - a) / (b - a);
}

float smoothstep(float x0, float x1, float a) {
    if (a < x0)
        return 0.0f;
    if (a >= x1)
        return 1.0f;
    float s = (a - x0) / (x1 - x0);
    return s * s * (3.0f - 2.0f * s);
}
