// What the two fire renderers (the render effect and the atmospheric) share:
// their name, the render-globals block as their one reference (its defaults
// written again into a block that replaces an outdated one), and the link to
// their open render dialog.
#pragma once

#include "host/renderfx.h"
#include "quillflare/render/FlareDialogLink.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "resources/quillflare/resource.h"

template <class Base>
class FlareRendererBase : public Base {
public:
    FlareRendererBase() {
        this->name = FlareString(IDS_CLASS_NAME);
        if (ParameterBlock *block = CreateFlareGlobals())
            this->MakeRefByID(FOREVER, 0, block);
    }
    ~FlareRendererBase() override {
        if (FlareClusterDialog *open = dialog.Get())
            open->OwnerGone(this);
        this->DeleteAllRefsFromMe();
    }

    std::string GetClassName() override { return FlareString(IDS_CLASS_NAME); }
    std::string GetName() override { return this->name; }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return renderGlobals; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i == 0)
            renderGlobals = static_cast<ParameterBlock *>(rtarg);
    }
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override {
        if (message != REFMSG_BLOCK_REPLACED)
            return REF_SUCCEED;
        SetFlareGlobalsDefaults(reinterpret_cast<ParameterBlock *>(partID));
        return REF_STOP;
    }

    BOOL SetDlgThing(SFXParamDlg *dlg) override { return dialog.Set(dlg); }
    void EditGizmo(INode *node) override { dialog.Edit(node); }
    virtual void AddClusterNode(INode *node) { dialog.Add(node); }
    virtual void RemoveClusterNode(INode *node) { dialog.Remove(node); }

    ParameterBlock *GetRenderGlobals() { return renderGlobals; }
    FlareClusterDialog *GetDialog() { return dialog.Get(); }

protected:
    ParameterBlock *renderGlobals = nullptr;
    FlareDialogLink dialog;
};
