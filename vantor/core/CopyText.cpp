/*
 * Duplicates a text together with its terminator, so the copy outlives the caller's buffer.
 */
#include "vantor/core/CopyText.h"

#include <cstdlib>
#include <cstring>

char *CopyText(const char *text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
