// Small text helpers of the host.
#pragma once

#include "host/api.h"

// Removes the trailing zeros of a decimal fraction, keeping one digit after
// the point: "1.500000" becomes "1.5", "2.000000" becomes "2.0". A text
// without a point is left as it is.
HOST_API void StripTrailingZeros(char *text);
