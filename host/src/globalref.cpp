#include "host/globalref.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<GlobalReferenceMaker *> &Makers() {
    static std::vector<GlobalReferenceMaker *> makers;
    return makers;
}

}  // namespace

void RegisterGlobalReference(GlobalReferenceMaker *maker) {
    std::vector<GlobalReferenceMaker *> &makers = Makers();
    if (maker && std::find(makers.begin(), makers.end(), maker) == makers.end())
        makers.push_back(maker);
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
    std::vector<GlobalReferenceMaker *> now = makers;
    for (GlobalReferenceMaker *maker : now) {
        if (std::find(makers.begin(), makers.end(), maker) == makers.end())
            continue;
        PartID part = partID;
        maker->NotifyRefChanged(changeInt, hTarget, part, message);
    }
}
