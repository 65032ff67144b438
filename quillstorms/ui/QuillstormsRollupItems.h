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
