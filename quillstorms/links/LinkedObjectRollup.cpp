// The "Particle" rollup of a linked scene object.
#include "quillstorms/links/LinkedObjectRollup.h"

#include "quillstorms/links/ParticleLinkControl.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "vantor/interface/Parammap.h"

namespace {

// One map, held in a pointer of this file, serves whichever linked object is being edited. The
// first show creates it from the item table, later ones only exchange its parameter block, and
// closing destroys it so that the next show starts afresh.
const float kMax = 1e30f;

// These limits stand apart from those in the block's own table, so a new range, such as the
// particle ID's 0 to 32767, has to be changed in both.
ParamItemDesc particleItems[] = {
    ParamItemDesc(PM_EDITFLOAT, PID_LINK_BIRTHDAY, 1, 1197, 1198, -kMax, kMax, 0.01f, 1199),
    ParamItemDesc(PM_EDITFLOAT, PID_LINK_LIFE, 1, 1200, 1201, 0.0f, kMax, 0.01f, 1202),
    ParamItemDesc(PM_EDITFLOAT, PID_LINK_SPEED, 1, 1187, 1188, -kMax, kMax, 0.01f, 1189),
    ParamItemDesc(PM_EDITPOINT3, PID_LINK_VELOCITY_AXIS, 1, 1190, 1191, 1193, 1194, 1195, 1196,
                  Point3(-kMax, -kMax, -kMax), Point3(kMax, kMax, kMax), 0.01f, 1192),
    ParamItemDesc(PM_EDITFLOAT, PID_LINK_ROTATION_TIME, 1, 1203, 1211, 0.0f, kMax, 0.01f, 1212),
    ParamItemDesc(PM_EDITPOINT3, PID_LINK_ROTATION_AXIS, 1, 1204, 1207, 1205, 1208, 1206, 1209,
                  Point3(-kMax, -kMax, -kMax), Point3(kMax, kMax, kMax), 0.01f, 1210),
    ParamItemDesc(PM_EDITFLOAT, PID_LINK_MASS, 1, 1213, 1214, -kMax, kMax, 0.01f, 1215),
    ParamItemDesc(PM_EDITINT, PID_LINK_PARTICLE_ID, 1, 1216, 1217, 0, 32767, 1218),
    ParamItemDesc(),
};
// The empty closing item is not counted: nine elements give 8.
const int kItemCount = int(sizeof(particleItems) / sizeof(particleItems[0])) - 1;

ParamMap *rollup = nullptr;

}  // namespace

void ShowLinkedObjectRollup(ParameterBlock *block) {
    IParamArray *array = block;
    if (rollup) {
        rollup->setIPBlock(array);
        return;
    }
    rollup = CreateParamMap(particleItems, kItemCount, array, GetQuillstormsInstance(),
                            MAKEINTRESOURCEA(IDD_LINKED_OBJECT), "Particle", 0, PID_LINK_ROLLUPS, 0, 0);
}

void CloseLinkedObjectRollup() {
    if (!rollup)
        return;
    DestroyParamMap(rollup);
    // Left set, the pointer would make the next show rebind a destroyed map and a second close
    // destroy it again.
    rollup = nullptr;
}

ParamMap *GetLinkedObjectRollup() {
    return rollup;
}
