// Heap copies of texts, the one form the library keeps texts it was handed in.
#pragma once

#include "vantor/core/api.h"

// A malloc'ed copy of text, to be freed with free; null for null or when memory
// runs out.
VANTOR_API char *CopyText(const char *text);
