// The link between a fire renderer (the render effect or the atmospheric) and
// its open render dialog, which lists the cluster helpers that the renderer
// draws. The helpers keep that list in step with their "Render Mode" through
// the renderer; without an open dialog the calls do nothing.
#pragma once

#include "host/renderfx.h"

class INode;

// What a render dialog of the fire renderers offers them.
class FlareClusterDialog : public SFXParamDlg {
public:
    virtual void AddClusterNode(INode *node) = 0;
    // update: the dialog refreshes what it shows at once.
    virtual void RemoveClusterNode(INode *node, int update) = 0;
    // Shows that helper's settings.
    virtual void ShowClusterNode(INode *node) = 0;
    // The owner is being destroyed.
    virtual void OwnerGone(SpecialFX *owner) {}
};

class FlareDialogLink {
public:
    // The dialog passes itself when it opens and null when it closes; 1.
    BOOL Set(SFXParamDlg *dlg) {
        dialog = dynamic_cast<FlareClusterDialog *>(dlg);
        return TRUE;
    }
    FlareClusterDialog *Get() const { return dialog; }
    void Add(INode *node) {
        if (dialog)
            dialog->AddClusterNode(node);
    }
    void Remove(INode *node) {
        if (dialog)
            dialog->RemoveClusterNode(node, 1);
    }
    void Edit(INode *node) {
        if (dialog)
            dialog->ShowClusterNode(node);
    }

private:
    FlareClusterDialog *dialog = nullptr;
};
