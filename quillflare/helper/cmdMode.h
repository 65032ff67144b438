// The cluster helper's creation command mode: while it is current, every
// click in a viewport creates one helper. A click over a particle system (a
// node whose object offers the host's particle-object interface, as found at
// the last mouse move) makes the new helper its child, places it on the
// system's pivot and names it after it; a click elsewhere places the helper at
// the snapped point of the construction plane. Each click is one undo step.
// The mode always holds a fresh helper, its rollups open in create state,
// for the next click.
#pragma once

#include <string>

#include "vantor/interface/ClickCreation.h"

class FlareObject;

// The mode's id (the particle system's creation mode has the same).
#define FLARE_CREATE_MODE_ID 0x11546

class FlareCreationManager : public ClickCreationManager {
public:
    FlareCreationManager();
    // The helper being created: the object of the shared creation.
    FlareObject *Helper() const;

protected:
    bool IsTarget(INode *node) override;
    // The helper's rollup lets its pick button choose a parent.
    void Created(INode *made) override;
    // The rollup shows the parent of the linked helper.
    void LinkToTarget(INode *made) override;
};

class FlareCreateMode : public ClickCreateMode<FlareCreationManager, FLARE_CREATE_MODE_ID> {};

FlareCreateMode *GetFlareCreateMode();

// The name of a helper made over a particle system named system: its last two
// digits keep their place after "_QF" (Sys07: Sys_QF07), as it stands; any
// other name gets "_QF" appended and is made unique by the host.
std::string ClusterChildName(const char *system);
