#include "vantor/core/ParamBlockHold.h"

#include "vantor/core/ParamBlockConvert.h"

ParameterBlockHold::ParameterBlockHold(ParameterBlock *block, DefaultsProc defaults) : defaults(defaults) {
    if (block)
        MakeRefByID(FOREVER, 0, block);
}

ParameterBlockHold::~ParameterBlockHold() {
    DeleteAllRefsFromMe();
}

void ParameterBlockHold::SetReference(int i, RefTargetHandle r) {
    if (i == 0)
        held = static_cast<ParameterBlock *>(r);
}

RefResult ParameterBlockHold::NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) {
    if (message == REFMSG_BLOCK_REPLACED && defaults)
        defaults(reinterpret_cast<ParameterBlock *>(part));
    return REF_SUCCEED;
}

ParameterBlock *ParameterBlockHold::Update(ParameterDesc *rows, ULONG version) {
    return held ? UpdateParameterBlock(held, 0, rows, version, nullptr) : nullptr;
}
