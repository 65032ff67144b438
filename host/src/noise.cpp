// Four-dimensional gradient noise on the SSE2 unit: the 16 corners of a
// lattice cell are hashed, given their gradients and blended four lanes at a
// time, with no branch and no table.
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

alignas(16) const float kOne[4] = {1, 1, 1, 1};
alignas(16) const float kSix[4] = {6, 6, 6, 6};
alignas(16) const float kFifteen[4] = {15, 15, 15, 15};
alignas(16) const float kTen[4] = {10, 10, 10, 10};
alignas(16) const uint32_t kSign[4] = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};
alignas(16) const uint32_t kLow16[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
alignas(16) const uint32_t kIncrement[4] = {1, 1, 1, 1};
// Odd multipliers of the lattice hash: one per axis, then two mixing rounds.
alignas(16) const uint16_t kAxisMul[8] = {0x9E37, 0x9E37, 0x7F4B, 0x7F4B, 0x5BD1, 0x5BD1, 0x3C6F, 0x3C6F};
alignas(16) const uint16_t kAxisMix[8] = {0x6A5D, 0x6A5D, 0x6A5D, 0x6A5D, 0x6A5D, 0x6A5D, 0x6A5D, 0x6A5D};
alignas(16) const uint16_t kCornerMix[8] = {0x2C1B, 0x2C1B, 0x2C1B, 0x2C1B, 0x2C1B, 0x2C1B, 0x2C1B, 0x2C1B};

// Gradients of four components of +-1 give sums of at most 2 (at the centre
// of a cell); this maps them onto [-1, 1].
constexpr float kScale = 0.5f;

inline __m128 Load(const float *p) {
    return _mm_load_ps(p);
}
inline __m128i Load(const void *p) {
    return _mm_load_si128(static_cast<const __m128i *>(p));
}

template <int i>
inline __m128 Lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

inline __m128 Lerp(__m128 a, __m128 b, __m128 u) {
    return _mm_add_ps(a, _mm_mul_ps(u, _mm_sub_ps(b, a)));
}

// Mixes 8 corner hashes of 16 bits; their top bits come out well mixed.
inline __m128i Mix(__m128i h) {
    h = _mm_xor_si128(h, _mm_srli_epi16(h, 7));
    return _mm_mullo_epi16(h, Load(kCornerMix));
}

// Dot products of four corners' gradients with their offsets. Each 32-bit lane
// of g holds its corner's hash in both halves; bits 31 to 28 are the signs of
// the gradient's x, y, z and w components.
inline __m128 Dot(__m128i g, __m128 dx, __m128 dy, __m128 dz, __m128 dw) {
    const __m128i sign = Load(kSign);
    __m128 sx = _mm_castsi128_ps(_mm_and_si128(g, sign));
    __m128 sy = _mm_castsi128_ps(_mm_and_si128(_mm_slli_epi32(g, 1), sign));
    __m128 sz = _mm_castsi128_ps(_mm_and_si128(_mm_slli_epi32(g, 2), sign));
    __m128 sw = _mm_castsi128_ps(_mm_and_si128(_mm_slli_epi32(g, 3), sign));
    return _mm_add_ps(_mm_add_ps(_mm_xor_ps(dx, sx), _mm_xor_ps(dy, sy)),
                      _mm_add_ps(_mm_xor_ps(dz, sz), _mm_xor_ps(dw, sw)));
}

}  // namespace

int Perm(int i) {
    return kPerm.v[unsigned(i) & 255];
}

float noise4(Point3 p, float t) {
    const __m128 one = Load(kOne);
    __m128 v = _mm_setr_ps(p.x, p.y, p.z, t);

    // The cell (floor of the coordinates) and the position within it.
    __m128i cell = _mm_cvttps_epi32(v);
    __m128 low = _mm_cvtepi32_ps(cell);
    __m128 above = _mm_cmpgt_ps(low, v);
    cell = _mm_add_epi32(cell, _mm_castps_si128(above));
    low = _mm_sub_ps(low, _mm_and_ps(above, one));
    // Out-of-range and NaN coordinates land on the cell's faces.
    __m128 f = _mm_min_ps(_mm_max_ps(_mm_sub_ps(v, low), _mm_setzero_ps()), one);
    __m128 fm = _mm_sub_ps(f, one);
    __m128 u = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(f, f), f),
                          _mm_add_ps(_mm_mul_ps(f, _mm_sub_ps(_mm_mul_ps(f, Load(kSix)), Load(kFifteen))), Load(kTen)));

    // Hashes of the lattice coordinates in 16-bit lanes: x, x + 1, y, y + 1, ...
    __m128i axes =
        _mm_or_si128(_mm_and_si128(cell, Load(kLow16)), _mm_slli_epi32(_mm_add_epi32(cell, Load(kIncrement)), 16));
    axes = _mm_mullo_epi16(axes, Load(kAxisMul));
    axes = _mm_xor_si128(axes, _mm_srli_epi16(axes, 8));
    axes = _mm_mullo_epi16(axes, Load(kAxisMix));

    // Corner hashes, the mixed sum of the four axes' hashes: lane a + 2b + 4c
    // of h[d] is the corner (x + a, y + b, z + c, w + d).
    __m128i hx = _mm_shuffle_epi32(axes, _MM_SHUFFLE(0, 0, 0, 0));
    __m128i hy = _mm_shuffle_epi32(axes, _MM_SHUFFLE(1, 1, 1, 1));
    hy = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hy, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(1, 1, 0, 0));
    __m128i hz = _mm_shuffle_epi32(_mm_shufflehi_epi16(axes, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(3, 3, 2, 2));
    __m128i hw = _mm_shufflehi_epi16(axes, _MM_SHUFFLE(3, 3, 2, 2));
    __m128i base = _mm_add_epi16(_mm_add_epi16(hx, hy), hz);
    __m128i h0 = Mix(_mm_add_epi16(base, _mm_shuffle_epi32(hw, _MM_SHUFFLE(2, 2, 2, 2))));
    __m128i h1 = Mix(_mm_add_epi16(base, _mm_shuffle_epi32(hw, _MM_SHUFFLE(3, 3, 3, 3))));

    // Offsets of the point from the corners; x and y vary across the lanes.
    __m128 xy = _mm_unpacklo_ps(f, fm);  // fx, fx - 1, fy, fy - 1
    __m128 dx = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(1, 0, 1, 0));
    __m128 dy = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(3, 3, 2, 2));
    __m128 dz0 = Lane<2>(f), dz1 = Lane<2>(fm), dw0 = Lane<3>(f), dw1 = Lane<3>(fm);
    __m128 g00 = Dot(_mm_unpacklo_epi16(h0, h0), dx, dy, dz0, dw0);
    __m128 g10 = Dot(_mm_unpackhi_epi16(h0, h0), dx, dy, dz1, dw0);
    __m128 g01 = Dot(_mm_unpacklo_epi16(h1, h1), dx, dy, dz0, dw1);
    __m128 g11 = Dot(_mm_unpackhi_epi16(h1, h1), dx, dy, dz1, dw1);

    // Blend along w, z, y and x with the quintic fade.
    __m128 uw = Lane<3>(u);
    __m128 m = Lerp(Lerp(g00, g01, uw), Lerp(g10, g11, uw), Lane<2>(u));
    __m128 n = Lerp(m, _mm_movehl_ps(m, m), Lane<1>(u));
    __m128 r = Lerp(n, _mm_shuffle_ps(n, n, _MM_SHUFFLE(1, 1, 1, 1)), u);
    return _mm_cvtss_f32(r) * kScale;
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
