// The descriptors of the module's three classes: the particle object, whose
// creation runs the module's own creation mode, and the two link
// controllers. Each descriptor keeps its class name and category in buffers
// of its own, so a name handed to the host stays good whatever is looked up
// later.
#include <windows.h>

#include <cstring>

#include "host/classdesc.h"
#include "quillstorms/links/ParticleLinkControl.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsClassDesc.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "quillstorms/object/cmdMode.h"
#include "vantor/interface/LibServices.h"

namespace {

const char kQuillstormsKey[] = "SOFTWARE\\Autodesk\\3D Studio MAX\\3.0\\KTZ\\Quillstorms";

// Copies string id of the module's table into buffer (empty when missing).
const char *CopyString(int id, char (&buffer)[256]) {
    const char *s = GetQuillstormsString(id);
    lstrcpynA(buffer, s ? s : "", sizeof buffer);
    return buffer;
}

class QuillstormsClassDesc : public ClassDesc {
public:
    int IsPublic() override { return TRUE; }
    // The loading flag is not looked at: a loaded object starts as a new one.
    void *Create(int loading) override {
        return static_cast<ReferenceTarget *>(new (std::nothrow) QuillstormsObject());
    }
    int BeginCreate(Interface *i) override { return GetQuillstormsCreateMode()->BeginCreate(i, this); }
    int EndCreate(Interface *i) override { return GetQuillstormsCreateMode()->EndCreate(i); }
    const char *ClassName() override { return CopyString(IDS_CLASS_NAME, className); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return QUILLSTORMS_CLASS_ID; }
    // "ParticleCategory" of the module's registry key as it stands (an empty
    // text too), else string 2; read on every call. A value that is not text
    // counts as none.
    const char *Category() override {
        HKEY key;
        bool found = false;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kQuillstormsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char name[] = "ParticleCategory";
            ULONG type = 0, length = sizeof category;
            std::memset(category, 0, sizeof category);
            found = FindRegKey(key, name, type, category, length) != 0 && type == REG_SZ;
            RegCloseKey(key);
        }
        return found ? category : CopyString(IDS_CATEGORY, category);
    }
    BOOL OkToCreate(Interface *i) override { return TRUE; }

private:
    char className[256] = {};
    char category[256] = {};
};

// A link controller's descriptor: not public, the module's class name and
// default category; Create makes a new controller of the class (null when
// memory runs out).
class LinkControlClassDesc : public ClassDesc {
public:
    explicit LinkControlClassDesc(Class_ID id) : id(id) {}
    int IsPublic() override { return FALSE; }
    void *Create(int loading) override {
        if (id == LINKED_OBJECT_CONTROL_CLASS_ID)
            return static_cast<ReferenceTarget *>(new (std::nothrow) LinkedObjectControl());
        return static_cast<ReferenceTarget *>(new (std::nothrow) LinkedSystemControl());
    }
    int BeginCreate(Interface *i) override { return 0; }
    int EndCreate(Interface *i) override { return 0; }
    const char *ClassName() override { return CopyString(IDS_CLASS_NAME, className); }
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override { return id; }
    const char *Category() override { return CopyString(IDS_CATEGORY, category); }

private:
    Class_ID id;
    char className[256] = {};
    char category[256] = {};
};

QuillstormsClassDesc quillstormsDesc;
LinkControlClassDesc linkedObjectControlDesc(LINKED_OBJECT_CONTROL_CLASS_ID);
LinkControlClassDesc linkedSystemControlDesc(LINKED_SYSTEM_CONTROL_CLASS_ID);

}  // namespace

ClassDesc *GetQuillstormsDesc() {
    return &quillstormsDesc;
}

ClassDesc *GetLinkedObjectControlDesc() {
    return &linkedObjectControlDesc;
}

ClassDesc *GetLinkedSystemControlDesc() {
    return &linkedSystemControlDesc;
}
