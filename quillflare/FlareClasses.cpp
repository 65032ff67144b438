// The module's class table: its descriptors in the order they are offered to
// the host. A class whose ids the host already knows from another module is
// left out, and the later ones move up.
#include <iterator>

#include "host/tab.h"
#include "quillflare/render/DepthCaptureAtmos.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/helper/FlareFilter.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/abomb/PartExpl.h"
#include "vantor/interface/LibServices.h"

namespace {

Tab<ClassDesc *> classTable;

typedef ClassDesc *(*ClassDescFn)();
const ClassDescFn flareClasses[] = {
    GetFlareObjectDesc,        // 1 the cluster helper
    GetFlareAtmosDesc,         // 2 the atmospheric
    GetFlareFilterDesc,        // 3 the image filter
    GetFlareEffectDesc,        // 4 the render effect
    GetABombObjectDesc,        // 5 the explosion system
    GetDepthCaptureAtmosDesc,  // 6 the hidden depth atmospheric
};

}  // namespace

int RebuildFlareClassTable() {
    ClassDesc *descs[std::size(flareClasses)];
    int count = 0;
    for (ClassDescFn fn : flareClasses)
        descs[count++] = fn();
    return RegisterUnpluggedClasses(classTable, descs, count);
}

ClassDesc *FlareClassTableEntry(int i) {
    return i >= 0 && i < classTable.Count() ? classTable[i] : nullptr;
}
