// Class identities of the fire plug-in's classes, and of the classes it
// recognises in a scene.
#pragma once

#include "host/classid.h"

#define FLAREOBJECT_CLASS_ID Class_ID(0x73E70FE7, 0x50432D49)
#define FLAREATMOS_CLASS_ID Class_ID(0x508B6718, 0x3A203CEA)
#define FLAREFILTER_CLASS_ID Class_ID(0x4FE6433C, 0x0E5620A6)
#define FLAREEFFECT_CLASS_ID Class_ID(0x69F66B33, 0x2F4F4136)
#define DEPTHCAPTUREATMOS_CLASS_ID Class_ID(0x4943244E, 0x5FC63A01)
// The helper class of the separate volumetric product that a cluster helper
// converts to (helper super class).
#define NIMBREL_HELPER_CLASS_ID Class_ID(0x31EA483C, 0x4AFF613F)
