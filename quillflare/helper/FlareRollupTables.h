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

// The pages of the fire renderers' dialog, in their order: the renderer's
// globals (over its render-globals block), then the five pages of the cluster
// chosen in its list (over that cluster's look block).
enum FlareRenderPage {
    FLARE_RPAGE_GLOBALS,
    FLARE_RPAGE_CLUSTER,
    FLARE_RPAGE_AGE,
    FLARE_RPAGE_DISTANCE,
    FLARE_RPAGE_TUMULT,
    FLARE_RPAGE_ILLUMINATION,
};
#define FLARE_RPAGE_COUNT 6

struct FlareRenderPageDesc {
    ParamItemDesc *rows;
    int count;  // rows taken from the table
    int dlgTemplate;
    const char *title;
    ULONG rollupFlags;
};

// The page of the render dialog i (0 to FLARE_RPAGE_COUNT - 1).
const FlareRenderPageDesc &GetFlareRenderPage(int i);
