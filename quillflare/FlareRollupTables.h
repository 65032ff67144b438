// The control tables of the cluster helper's five rollups: which control of
// which page shows which parameter of the look block.
#pragma once

#include "vantor/interface/Parammap.h"

// The rollups in their order; the index of each in the rollup state and the
// bit of its open state in the helper's rollup mask.
enum FlareRollup {
    FLARE_ROLLUP_GLOBALS,
    FLARE_ROLLUP_AGE,
    FLARE_ROLLUP_DISTANCE,
    FLARE_ROLLUP_TUMULT,
    FLARE_ROLLUP_ILLUMINATION,
};
#define FLARE_ROLLUP_COUNT 5
// The open-state bit of the "Convert" page.
#define FLARE_CONVERT_MASK_BIT 7

struct FlareRollupPage {
    ParamItemDesc *rows;  // null-terminated
    int dlgTemplate;
    const char *title;
    int maskBit;
};

// The page of rollup i (0 to FLARE_ROLLUP_COUNT - 1).
const FlareRollupPage &GetFlareRollupPage(int i);
