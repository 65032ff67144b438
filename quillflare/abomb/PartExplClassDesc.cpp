// The class descriptor of the explosion system, with its category: the
// registry may name the creation panel's category, else it is
// "Flare-Particles".
#include <windows.h>

#include <new>

#include "quillflare/abomb/PartExpl.h"
#include "vantor/interface/LibServices.h"

namespace {

const char kCategoryKey[] = "SOFTWARE\\Autodesk\\3D Studio MAX\\KTZ\\Nimbrel";
const char kDefaultCategory[] = "Flare-Particles";

class ABombObjectClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // Null when no memory is left.
    void *Create(int loading) override { return new (std::nothrow) ABombObject(); }
    const char *ClassName() override { return "A-Bomb"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return ABOMB_CLASS_ID; }
    const char *Category() override;
    BOOL OkToCreate(Interface *i) override { return TRUE; }

private:
    char category[256] = {};
};

// Read at every query, so a changed registry shows without a restart.
const char *ABombObjectClassDesc::Category() {
    HKEY key;
    bool found = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCategoryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ULONG type = 0, size = sizeof category;
        char name[] = "ParticleCategory";
        found = FindRegKey(key, name, type, category, size) != 0 && type == REG_SZ;
        RegCloseKey(key);
    }
    return found ? category : kDefaultCategory;
}

ABombObjectClassDesc theABombDesc;

}  // namespace

ClassDesc *GetABombObjectDesc() {
    return &theABombDesc;
}
