// The caller's value of a value class's GetValue and SetValue as 32-bit words
// (floats or ints at word i), read and written without alignment assumptions.
#pragma once

#include <cstdint>
#include <cstring>

namespace valuewords {

inline float FloatAt(const void *value, int i) {
    float f;
    std::memcpy(&f, static_cast<const char *>(value) + 4 * i, 4);
    return f;
}
inline int32_t IntAt(const void *value, int i) {
    int32_t n;
    std::memcpy(&n, static_cast<const char *>(value) + 4 * i, 4);
    return n;
}
inline void PutFloat(void *value, int i, float f) {
    std::memcpy(static_cast<char *>(value) + 4 * i, &f, 4);
}
inline void PutInt(void *value, int i, int32_t n) {
    std::memcpy(static_cast<char *>(value) + 4 * i, &n, 4);
}

}  // namespace valuewords
