// The particle object's creation command mode: while it is current, every
// click in a viewport creates one particle system. A click over a node whose
// object can emit (and is no particle system of this class) makes that node
// the emitter: the new node is linked below it, takes its place and is named
// after it. Elsewhere the new node lands on the construction plane under the
// cursor. The mode always holds a fresh object, its rollups open, for the
// next click.
#pragma once

#include <string>

#include "quillstorms/QuillstormsExport.h"
#include "vantor/interface/ClickCreation.h"

// The mode's id.
#define QUILLSTORMS_CREATE_MODE_ID 0x11546

// Its target is the emitter candidate.
class QUILLSTORMS_API QuillstormsCreationManager : public ClickCreationManager {
public:
    QuillstormsCreationManager();
    // The rollups' pick modes give the creation its object back.
    void SetObject(IObjParam *ip, Object *obj) { ResumeCreate(ip, obj); }

protected:
    bool IsTarget(INode *node) override;
    // A node without an object keeps the candidate and leaves the cursor alone.
    void MoveOver(INode *under) override;
    // The object's rollups let their picks run.
    void Created(INode *made) override;
    // The candidate becomes the object's emitter, then takes the node below it.
    void LinkToTarget(INode *made) override;
};

class QUILLSTORMS_API QuillstormsCreateMode
    : public ClickCreateMode<QuillstormsCreationManager, QUILLSTORMS_CREATE_MODE_ID> {};

QUILLSTORMS_API QuillstormsCreateMode *GetQuillstormsCreateMode();

// The name of a particle node made over an emitter named emitter: the last
// two digits keep their place after "_QS" (Box01: Box_QS01), as it stands;
// any other name gets "_QS" appended and is made unique by the host.
QUILLSTORMS_API std::string EmitterChildName(const char *emitter);
