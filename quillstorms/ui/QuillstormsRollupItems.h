// The control tables of the particle object's rollups, one null-terminated
// table per rollup that binds controls to parameters. The "Load & Save"
// rollup has none.
#pragma once

#include "vantor/interface/Parammap.h"

extern ParamItemDesc MainRollupItems[];
extern ParamItemDesc EmitterRollupItems[];
extern ParamItemDesc EmitterDistanceRollupItems[];
extern ParamItemDesc TypeMappingRollupItems[];
extern ParamItemDesc SizeRollupItems[];
extern ParamItemDesc RotationRollupItems[];
extern ParamItemDesc FragmentationRollupItems[];
extern ParamItemDesc DynamicsRollupItems[];
extern ParamItemDesc MasterSystemRollupItems[];
extern ParamItemDesc MasksControlRollupItems[];

// The "Witch" radio buttons of the "Masks Control" rollup, one per mask the
// viewport preview shows; WitchButtons lists them in value order (PreviewMask).
enum WitchButton {
    WITCH_LIFE_BUTTON = 1180,       // "Life Mask"
    WITCH_SPEED_BUTTON = 1179,      // "Mask", the speed mask
    WITCH_SIZE_BUTTON = 1174,       // "Size Mask"
    WITCH_DISTANCE_BUTTON = 1176,   // "Distance Mask"
    WITCH_INSTANCE_BUTTON = 1175,   // "Instance Mask"
    WITCH_FRAGMENT_BUTTON = 1173,   // "Fragmentation Mask"
    WITCH_EMITTER_BUTTON = 1177,    // the emitter's material, else "Emitter Map"
    WITCH_DIRECTION_BUTTON = 1178,  // "Direction Mask"
};
constexpr int kWitchChoices = 8;
extern int WitchButtons[kWitchChoices];
