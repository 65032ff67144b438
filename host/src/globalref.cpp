#include "host/globalref.h"

#include <algorithm>
#include <vector>

#include "room.h"

namespace {

std::vector<GlobalReferenceMaker *> &Makers() {
    static std::vector<GlobalReferenceMaker *> makers;
    return makers;
}

}  // namespace

BOOL RegisterGlobalReference(GlobalReferenceMaker *maker) {
    std::vector<GlobalReferenceMaker *> &makers = Makers();
    if (!maker)
        return FALSE;
    if (std::find(makers.begin(), makers.end(), maker) != makers.end())
        return TRUE;
    if (!RoomForOne(makers))
        return FALSE;
    makers.push_back(maker);
    return TRUE;
}

void UnRegisterGlobalReference(GlobalReferenceMaker *maker) {
    std::vector<GlobalReferenceMaker *> &makers = Makers();
    makers.erase(std::remove(makers.begin(), makers.end(), maker), makers.end());
}

void NotifyGlobalReferences(Interval changeInt, RefTargetHandle hTarget, PartID partID, RefMessage message) {
    std::vector<GlobalReferenceMaker *> &makers = Makers();
    if (makers.empty())
        return;
    // A maker that unregisters (itself or another) while it is told is not told again.
    CallEachListed(makers, [&](GlobalReferenceMaker *maker) {
        PartID part = partID;
        maker->NotifyRefChanged(changeInt, hTarget, part, message);
    });
}
