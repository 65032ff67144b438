// The particle object's open rollup pages, shared by the process: the pages'
// windows and the parameter maps of the pages that bind controls, each null
// while its rollup is closed. The rollups fill them when they open and clear
// them when they close; the object's change handling and its refreshes of
// the scene-reference lists write through them.
#pragma once

#include <windows.h>

#include "quillstorms/api.h"

class ParamMap;

enum QuillstormsRollup {
    ROLLUP_MAIN,  // titled with the object name
    ROLLUP_EMITTER,
    ROLLUP_EMITTER_DISTANCE,
    ROLLUP_TYPE_MAPPING,
    ROLLUP_SIZE,
    ROLLUP_ROTATION,
    ROLLUP_FRAGMENTATION,
    ROLLUP_DYNAMICS,
    ROLLUP_MASTER_SYSTEM,
    ROLLUP_MASKS_CONTROL,
    ROLLUP_LOAD_SAVE,
    ROLLUP_COUNT
};

struct QUILLSTORMS_API QuillstormsRollups {
    static HWND pages[ROLLUP_COUNT];
    static ParamMap *maps[ROLLUP_COUNT];
};

// Controls that the object's refreshes write.
#define IDC_LIGHT_LIST 1476
#define IDC_LIGHT_REMOVE 1469
#define IDC_REFOBJECT_PICK 1460
#define IDC_EMITTER_NAME 1004
#define IDC_EMITTER_MATERIAL 1005
#define IDC_MAIN_EMITTER_LABEL 1184
#define IDC_INSTANCE_LIST 1099
#define IDC_INSTANCE_REMOVE 1066
#define IDC_MASTER_LIST 1101
#define IDC_MASTER_REMOVE 1102
