// The module's entry point, its plug-in entry functions and the descriptor of
// the particle object's class.
#include <windows.h>

#include <commctrl.h>

#include "host/custcont.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsResources.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/GradientControl.h"
#include "vantor/interface/LibEntry.h"
#include "vantor/interface/LibServices.h"

namespace {

HINSTANCE hInstance = nullptr;
bool controlsInitialised = false;
// Empty until LibNumberClasses has run; LibClassDesc answers from it.
Tab<ClassDesc *> classDescs;

class QuillstormsClassDesc : public ClassDesc {
public:
    int IsPublic() override { return TRUE; }
    // The loading flag is not looked at: a loaded object starts as a new one.
    void *Create(int loading) override {
        // The cast comes before the conversion to void pointer, which forgets the type: the caller
        // must get the address of the ReferenceTarget part. A failed allocation gives null instead
        // of throwing.
        return static_cast<ReferenceTarget *>(new (std::nothrow) QuillstormsObject());
    }
    const char *ClassName() override { return GetQuillstormsString(IDS_CLASS_NAME); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return QUILLSTORMS_CLASS_ID; }
    const char *Category() override { return GetQuillstormsString(IDS_CATEGORY); }
};

QuillstormsClassDesc quillstormsDesc;

}  // namespace

// The reason is not looked at, so the flag is what keeps later calls, such as those for threads,
// from registering the controls again. The instance is stored first because the registrations and
// the string lookups use it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    hInstance = instance;
    if (!controlsInitialised) {
        controlsInitialised = true;
        InitCustomControls(hInstance);
        InitCustButton(hInstance);
        InitGradientControl(hInstance);
        InitCommonControls();
    }
    return TRUE;
}

HINSTANCE GetQuillstormsInstance() {
    return hInstance;
}

const char *GetQuillstormsString(int id) {
    return GetString(id, hInstance);
}

ClassDesc *GetQuillstormsDesc() {
    return &quillstormsDesc;
}

const char *LibDescription() {
    return GetQuillstormsString(IDS_LIBDESCRIPTION);
}

// Has to run before LibClassDesc is asked for a class, since it hands classDescs over to be
// filled.
int LibNumberClasses() {
    ClassDesc *descs[] = {&quillstormsDesc};
    return RegisterUnpluggedClasses(classDescs, descs, 1);
}

ClassDesc *LibClassDesc(int i) {
    // The range check also covers a call made before the table is filled: with a count of 0, index
    // 0 gives null.
    return i >= 0 && i < classDescs.Count() ? classDescs[i] : nullptr;
}

ULONG LibVersion() {
    return 0x0BB80700;
}
