#include "host/mtl.h"

void MtlBase::SetName(const char *newName) {
    std::string next = newName ? newName : "";
    if (next == name)
        return;
    name = next;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}
