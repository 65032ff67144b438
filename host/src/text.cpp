/*
 * Shortens decimal text in place.
 */
#include "host/text.h"

#include <cstring>

void StripTrailingZeros(char *text) {
    if (!text)
        return;
    char *point = std::strchr(text, '.');
    if (!point)
        return;
    char *end = text + std::strlen(text);
    // One digit stays after the point: "2.000" becomes "2.0".
    while (end > point + 2 && end[-1] == '0')
        --end;
    *end = '\0';
}
