// The parameter dialog of the fire renderers in the environment and effects
// editors. One class serves the render effect and the atmospheric: its pages
// are the renderer's render globals with the list of the scene's cluster
// helpers that this renderer draws (the effect: "Render Mode" 1, the
// atmospheric: 0), and five pages with the look of the helper chosen in the
// list. The dialog holds a reference to each listed node and to its helper,
// so it hears when either goes; the helpers keep the list in step with their
// mode through the renderer.
#pragma once

#include <windows.h>

#include <vector>

#include "host/ref.h"
#include "quillflare/render/FlareDialogLink.h"
#include "quillflare/helper/FlareRollupTables.h"

class FlareAtmos;
class FlareEffect;
class FlareObject;
class FlareRendParamDlg;
class INode;
class IRendParams;
class ParamMap;
class ParameterBlock;
class RendClusterDlg;
class TumultPreviewDlg;

// The globals page's user dialog: the list of helpers (list box 1859).
class ClusterListDlg final : public ParamMapUserDlg {
public:
    explicit ClusterListDlg(FlareRendParamDlg *dlg) : dlg(dlg) {}
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }

private:
    ~ClusterListDlg() {}
    FlareRendParamDlg *dlg;
};

class FlareRendParamDlg final : public FlareClusterDialog, public ReferenceMaker {
public:
    // Lists the scene's helpers of mode (the owner's: FLARE_MODE_EFFECT or
    // FLARE_MODE_ATMOSPHERIC), makes the six pages on ip and tells the owner
    // of itself. The owner is one of the two fire renderers.
    FlareRendParamDlg(SpecialFX *owner, int mode, IRendParams *ip);

    // The owner's Class_ID; (0, 0) without one.
    Class_ID ClassID() override;
    // m becomes the owner when it is a fire renderer; others change nothing.
    void SetThing(ReferenceTarget *m) override;
    ReferenceTarget *GetThing() override;
    void SetTime(TimeValue t) override {}
    // Destroys the pages, tells the owner and lets go of every reference.
    void DeleteThis() override;

    // References: node i (0 <= i < n), then helper i at n + i.
    int NumRefs() override { return 2 * Count(); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    void AddClusterNode(INode *node) override;
    // dropNodeReference 0 when the node itself goes away.
    void RemoveClusterNode(INode *node, int dropNodeReference) override;
    void ShowClusterNode(INode *node) override;
    void OwnerGone(SpecialFX *owner) override;

    // The list entry with item data i was chosen.
    void SelectEntry(int i);
    // The helper goes away: every entry of it leaves the list, without a
    // word to the helper.
    void ForgetHelper(FlareObject *helper);
    // The five helper pages, the cluster page's dialog and the preview show
    // helper's block when helper is the chosen one.
    void PointAt(FlareObject *helper, ParameterBlock *block);

    // False when memory ran out while the dialog was made.
    bool Built() const { return built; }
    // The renderer's mode: 1 for the render effect, 0 for the atmospheric
    // (kept when the owner goes).
    int Mode() const { return mode; }
    int Count() const { return int(nodes.size()); }
    INode *Node(int i) const { return nodes[i]; }
    FlareObject *Helper(int i) const { return objects[i]; }
    int Selected() const { return selected; }
    FlareObject *SelectedHelper() const { return selectedObject; }
    ParamMap *Page(int i) const { return pages[i]; }
    ClusterListDlg *ListDlg() const { return listDlg; }
    RendClusterDlg *ClusterDlg() const { return clusterDlg; }
    TumultPreviewDlg *Preview() const { return preview; }

private:
    ~FlareRendParamDlg() override;
    void Build(IRendParams *ip);
    bool BuildLists();
    int Find(INode *node) const;
    bool Qualifies(INode *node) const;
    void BindHelperPages(ParameterBlock *block);
    void RemoveEntry(int i, bool dropNode, bool dropObject);
    // The owner's render globals (its reference 0); null without an owner.
    ParameterBlock *Globals() const;

    bool built = false;
    int selected = -1;
    std::vector<INode *> nodes;
    std::vector<FlareObject *> objects;
    // The render effect or the atmospheric; null once it is gone.
    SpecialFX *owner = nullptr;
    int mode = 0;
    IRendParams *ip = nullptr;
    ParamMap *pages[FLARE_RPAGE_COUNT] = {};
    FlareObject *selectedObject = nullptr;
    ClusterListDlg *listDlg = nullptr;
    RendClusterDlg *clusterDlg = nullptr;
    TumultPreviewDlg *preview = nullptr;
};

// The dialog of a renderer (see the constructors); null when memory runs out.
FlareRendParamDlg *MakeFlareRendParamDlg(FlareEffect *owner, IRendParams *ip);
FlareRendParamDlg *MakeFlareRendParamDlg(FlareAtmos *owner, IRendParams *ip);

// Every open render dialog whose chosen helper is helper shows block: called
// before the helper lets its old block go.
void PointRenderDialogsAt(FlareObject *helper, ParameterBlock *block);
// The helper is being destroyed: no open render dialog keeps it.
void ForgetRenderDialogHelper(FlareObject *helper);
