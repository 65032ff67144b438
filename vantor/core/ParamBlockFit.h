// A block's values put inside the limits of the rows it was made from: a
// block that comes from a file (a settings file, a scene) may hold values
// that its rows never allow, and its readers count on the limits.
#pragma once

#include "vantor/core/ParamBlock2.h"
#include "vantor/core/api.h"

// The highest value an int or bool row holds, where that is not the row's
// maximum (a switch that holds more modes than its limits say).
typedef int (*RowIntHigh)(const ParameterDesc &row);

// Every row of rows (and of their nested tables) is in block with its type,
// and each float, int and bool value that no controller drives is put inside
// its row's limits: below the minimum (a float that is no number too) it
// becomes the minimum, above the maximum the maximum (for an int or bool
// intHigh's answer when one is given). A row whose minimum lies above its
// maximum is left as it is. False for a block of another layout; the rows
// before the first that does not fit are fitted by then.
VANTOR_API bool FitBlockToRows(ParameterBlock *block, const ParameterDesc *rows, RowIntHigh intHigh = nullptr);
