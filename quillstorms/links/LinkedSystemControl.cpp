// The link controller of another particle system: everything goes to the
// wrapped controller; an evaluation first lets the master simulate.
#include <new>

#include "host/cmdmode.h"
#include "host/interface.h"
#include "quillstorms/links/ParticleLinkControl.h"

// The wrapped controller's value is passed on unaltered, and the master is stepped afterwards. The
// block has no parameters of its own; it fills the second reference that the shared base expects.
ParameterDesc LinkedSystemParamDescs[] = {
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

LinkedSystemControl::LinkedSystemControl() {
    ParameterBlock *fresh = CreateParameterBlock(0, LinkedSystemParamDescs, 1);
    if (!fresh)
        return;
    fresh->SetByPassTreeView(1);
    MakeRefByID(FOREVER, 1, fresh);
}

void LinkedSystemControl::GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    if (!wrapped)
        return;
    wrapped->GetValue(t, val, valid, method);
    // The value is already written, so the master's step cannot change this result, only later
    // evaluations. The single instant makes the host ask again at other times.
    valid = Interval(t, t);
    UpdateMaster(t);
}

RefResult LinkedSystemControl::NotifyRefChanged(Interval, RefTargetHandle target, PartID &, RefMessage message) {
    // Changes of the own block end here, while those of the wrapped controller go on to the
    // dependents.
    return message == REFMSG_CHANGE && target && target == block ? REF_STOP : REF_SUCCEED;
}

RefTargetHandle LinkedSystemControl::Clone(RemapDir &remap) {
    LinkedSystemControl *c = new (std::nothrow) LinkedSystemControl;
    if (!c)
        return nullptr;
    CloneLinks(c, remap);
    return c;
}

void LinkedSystemControl::BeginEditParams(IObjParam *ip, ULONG, Animatable *) {
    editIp = ip;
}

void LinkedSystemControl::EndEditParams(IObjParam *ip, ULONG, Animatable *) {
    if (ip)
        ClearPickMode(ip);
    editIp = nullptr;
}
