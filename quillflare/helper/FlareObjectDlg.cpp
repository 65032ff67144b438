/*
 * Runs the command-panel page of the cluster helper: it links the helper below a particle system
 * picked in a viewport, loads, saves and resets its settings, and opens the renderer its mode
 * selects. Dialog messages enter through DlgProc, which sets the controls up, releases them, and
 * sends button clicks to Command. A pick goes through the host's pick mode, where Filter decides
 * which nodes qualify and Pick does the linking through LinkTo. The helper, its node, the dialog
 * handle and the buttons are shared state that can be null at times, so the methods test what they
 * use.
 */
#include "quillflare/helper/FlareObjectDlg.h"

#include <cstring>

#include "host/inode.h"
#include "host/interface.h"
#include "host/particle.h"
#include "host/renderfx.h"
#include "host/viewexp.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/helper/cmdMode.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/helper/FlareSettings.h"
#include "quillflare/render/SceneLists.h"
#include "resources/quillflare/resource.h"
#include "vantor/core/NodeSearch.h"
#include "vantor/interface/BitmapPairs.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

// A COLORREF keeps red in the low byte, but red and blue are equal here, so this is light green in
// either byte order.
const COLORREF kPickHighlight = 0xC0FFC0;
const int kImageSize = 22;

// "Render Mode" of the block a map shows at time 0; the effect without a block.
int RenderModeOf(ParamMap *map) {
    IParamArray *pa = map ? map->getIPBlock() : nullptr;
    int mode = FLARE_MODE_EFFECT;
    // GetValue needs an interval to narrow to the span where the value holds; only the mode is
    // used afterwards.
    Interval valid = FOREVER;
    if (pa)
        pa->GetValue(PID_RENDER_MODE, 0, mode, valid);
    return mode;
}

// Returns null when the dialog has no such control. A negative image leaves the button without a
// picture; otherwise one image serves all four button states. The caller owns the result and must
// give it back with ReleaseICustButton.
ICustButton *SetUpButton(HWND dlg, int id, int type, const char *tip, HIMAGELIST images, int image) {
    ICustButton *b = GetICustButton(GetDlgItem(dlg, id));
    if (!b)
        return nullptr;
    b->SetType(type);
    if (tip)
        b->SetTooltip(TRUE, tip);
    if (image >= 0)
        b->SetImage(images, image, image, image, image, kImageSize, kImageSize);
    return b;
}

// Only a click on Yes counts as consent; a box that fails to open returns 0 and so reads as No.
BOOL Ask(const char *question) {
    return MessageBoxA(nullptr, question, "Request", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

// Looks at the first selected node only, and accepts it only when its object reference is this
// very helper. With several nodes selected and the helper second, the result is null.
INode *ParentLinkUI::SelectedHelperNode() {
    Interface *ip = GetCOREInterface();
    if (!helper || ip->GetSelNodeCount() < 1)
        return nullptr;
    INode *node = ip->GetSelNode(0);
    return node && node->GetObjectRef() == helper ? node : nullptr;
}

// The scene root counts as no parent, so a helper at the top level shows "<None>".
void ParentLinkUI::UpdateParentLabel() {
    if (!helperNode || !hDlg)
        return;
    INode *parent = helperNode->GetParentNode();
    SetDlgItemTextA(hDlg, IDC_FLARE_PARENT_LABEL, parent && !parent->IsRootNode() ? parent->GetName() : "<None>");
}

void ParentLinkUI::EnablePickButton(BOOL on) {
    if (pickButton)
        pickButton->Enable(on);
}

// Tells the pick mode which nodes qualify: objects that offer the particle interface, except the
// node that is already the parent. Without a helper node nothing qualifies.
BOOL ParentLinkUI::Filter(INode *node) {
    if (!helperNode || !node || helperNode->GetParentNode() == node)
        return FALSE;
    Object *obj = node->GetObjectRef();
    return obj && obj->GetInterface(I_PARTICLEOBJ) ? TRUE : FALSE;
}

// Returns -1 for an id that is not a settings button, so that Command can go on with its own ids;
// 0 and 1 both mean the click was dealt with.
int ParentLinkUI::SettingsCommand(int id) {
    switch (id) {
        case IDC_FLARE_LOAD:
            LoadSettingFile(hDlg);
            return 0;
        case IDC_FLARE_SAVE:
            SaveSettingFile(hDlg);
            return 0;
        case IDC_FLARE_RESET:
            if (!helper)
                return 0;
            if (Ask("Do you really want to reset all Parameters ?"))
                helper->ResetParameters();
            return 1;
    }
    return -1;
}

// Passing this object as the filter makes PickNode consult Filter, so the cursor finds only nodes
// that qualify.
BOOL ParentLinkUI::HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) {
    return ip->PickNode(hWnd, m, this) ? TRUE : FALSE;
}

// A pick without a hit is passed on as null, which LinkTo refuses.
BOOL ParentLinkUI::Pick(IObjParam *ip, ViewExp *vpt) {
    return Pick(vpt && vpt->HitCount() > 0 ? vpt->GetHit(0) : nullptr);
}

void ParentLinkUI::EnterMode(IObjParam *ip) {
    if (pickButton)
        pickButton->SetCheck(TRUE);
}

void ParentLinkUI::ExitMode(IObjParam *ip) {
    if (pickButton)
        pickButton->SetCheck(FALSE);
}

// Returns false, with the scene unchanged, when the page, the helper, its node or the picked node
// is absent.
bool ParentLinkUI::LinkTo(INode *picked) {
    if (!hDlg || !picked || !helper || !helperNode)
        return false;
    TimeValue t = GetCOREInterface()->GetTime();
    picked->AttachChild(helperNode, 1);
    // Setting the matrix after attaching places the helper on its new parent: with the emitter at
    // (100, 0, 50), the helper moves there too and has no offset from it at time t.
    helperNode->SetNodeTM(t, picked->GetNodeTM(t));
    UpdateParentLabel();
    return true;
}

// Asks only when there is a real parent to leave, so a right click on an unlinked helper does
// nothing.
void ParentLinkUI::AskUnlink(TimeValue t, bool redraw) {
    INode *parent = helperNode ? helperNode->GetParentNode() : nullptr;
    if (!parent || parent->IsRootNode() || !Ask("Do you really want to reset the Parent ParticleSystem ?"))
        return;
    // The 1 keeps the helper where it stands in the world instead of letting it jump when the
    // parent's transform drops out.
    helperNode->Detach(t, 1);
    UpdateParentLabel();
    if (redraw)
        GetCOREInterface()->RedrawViews(t);
}

void ParentLinkUI::InitButtons(HWND hWnd) {
    hDlg = hWnd;
    if (!images) {
        images = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 2, 0);
        // The order of these pairs must match the image indices 0, 1 and 2 given to the buttons
        // below.
        const int pairs[3][2] = {{IDB_FLARE_LOAD, IDB_FLARE_LOAD_MASK},
                                 {IDB_FLARE_SAVE, IDB_FLARE_SAVE_MASK},
                                 {IDB_FLARE_RESET, IDB_FLARE_RESET_MASK}};
        AddBitmapPairs(images, GetFlareInstance(), pairs);
    }
    loadButton = SetUpButton(hWnd, IDC_FLARE_LOAD, CBT_PUSH, "Load a Setting", images, 0);
    saveButton = SetUpButton(hWnd, IDC_FLARE_SAVE, CBT_PUSH, "Save a Setting", images, 1);
    resetButton = SetUpButton(hWnd, IDC_FLARE_RESET, CBT_PUSH, "Set to default values", images, 2);
    pickButton = SetUpButton(hWnd, IDC_FLARE_PICK, CBT_CHECK, nullptr, images, -1);
    if (pickButton) {
        pickButton->SetHighlightColor(kPickHighlight);
        // Without this the button would not report right clicks, and Command could not offer to
        // unlink.
        pickButton->SetRightClickNotify(TRUE);
    }
}

void ParentLinkUI::ReleaseButtons() {
    // Pointers to the members are looped over so that each member itself becomes null; a late
    // ExitMode or EnablePickButton then finds no button. The buttons go before the image list they
    // draw from.
    for (ICustButton **b : {&loadButton, &saveButton, &resetButton, &pickButton}) {
        if (*b)
            ReleaseICustButton(*b);
        *b = nullptr;
    }
    if (images)
        ImageList_Destroy(images);
    images = nullptr;
    hDlg = nullptr;
}

// A helper being created goes back to the creation mode, its rollups open
// again in create state.
void FlareObjectDlg::ResumeCreation(IObjParam *ip) {
    FlareCreateMode *mode = GetFlareCreateMode();
    mode->manager.ResumeCreate(ip, helper);
    ip->PushCommandMode(mode);
}

// Links the helper, then shows its node in the matching renderer if the scene has one. The result
// tells the host whether to end the pick mode: TRUE also after a refused link, FALSE once creation
// has taken over.
BOOL FlareObjectDlg::Pick(INode *picked) {
    if (!LinkTo(picked))
        return TRUE;
    ParameterBlock *look = helper->GetLookBlock();
    INode *node = GetINode(helper);
    // A helper without a look block takes the atmospheric branch, unlike RenderModeOf, which falls
    // back to the effect.
    if (look && look->GetInt(PID_RENDER_MODE, 0) == FLARE_MODE_EFFECT) {
        if (auto *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0)))
            effect->EditGizmo(node);
    } else if (auto *atmos = static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0))) {
        atmos->EditGizmo(node);
    }
    if (helper->IsCreating()) {
        IObjParam *ip = GetFlareRollupInterface();
        if (ip) {
            ResumeCreation(ip);
            ip->RedrawViews(ip->GetTime());
            // The creation mode has already been pushed, so the host must not end the current mode
            // on top of that.
            return FALSE;
        }
    }
    return TRUE;
}

void FlareObjectDlg::SetObject(FlareObject *h) {
    helper = h;
    if (!h) {
        helperNode = nullptr;
        return;
    }
    // The helper must be stored first, because SelectedHelperNode compares the selection with it.
    helperNode = SelectedHelperNode();
    EnablePickButton(helperNode ? TRUE : FALSE);
    UpdateParentLabel();
}

void FlareObjectDlg::SetSetupText(ParamMap *map) {
    if (hDlg)
        SetDlgItemTextA(hDlg, IDC_FLARE_SETUP,
                        RenderModeOf(map) == FLARE_MODE_ATMOSPHERIC ? "Setup Atmospheric" : "Setup Effect");
}

void FlareObjectDlg::InitDialog(ParamMap *map, HWND hWnd) {
    // Comes first because it stores the dialog handle that the setup text and the parent label are
    // written through.
    InitButtons(hWnd);
    SetSetupText(map);
    HWND setup = GetDlgItem(hWnd, IDC_FLARE_SETUP);
    // No helper yet is treated like one being created: the setup and pick buttons start disabled.
    // SetObject can enable the pick button later, once the helper's node is selected.
    int creating = helper ? helper->IsCreating() : 1;
    helperNode = creating ? nullptr : SelectedHelperNode();
    EnableWindow(setup, !creating);
    EnablePickButton(!creating && helperNode);
    UpdateParentLabel();
}

// Opens the first renderer of the kind the mode asks for, creating it and adding it to the scene
// only when there is none. If creation fails, nothing is added or opened. The gizmo is null when
// the helper is not the first selected node.
void FlareObjectDlg::Setup(ParamMap *map) {
    Interface *ip = GetCOREInterface();
    INode *gizmo = SelectedHelperNode();
    if (RenderModeOf(map) == FLARE_MODE_ATMOSPHERIC) {
        Atmospheric *atmos = FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0);
        if (!atmos) {
            atmos = static_cast<Atmospheric *>(CreateInstance(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID));
            if (!atmos)
                return;
            ip->AddAtmosphere(atmos);
        }
        ip->EditAtmosphere(atmos, gizmo);
    } else {
        Effect *effect = FindEffectByID(FLAREEFFECT_CLASS_ID, 0);
        if (!effect) {
            effect = static_cast<Effect *>(CreateInstance(RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID));
            if (!effect)
                return;
            ip->AddEffect(effect);
        }
        ip->EditEffect(effect, gizmo);
    }
}

BOOL FlareObjectDlg::Command(TimeValue t, ParamMap *map, int id, int code) {
    int settings = SettingsCommand(id);
    if (settings >= 0)
        return settings;
    switch (id) {
        case IDC_FLARE_SETUP:
            Setup(map);
            return 1;
        case IDC_FLARE_PICK:
            if (code == BN_RIGHTCLICK) {
                AskUnlink(t, true);
                return 1;
            }
            // Code 0 is a plain click; other notifications of the button are swallowed.
            if (code != 0)
                return 1;
            if (IObjParam *ip = helper ? GetFlareRollupInterface() : nullptr) {
                // A second click while a pick is running cancels it, going back to creation for an
                // unfinished helper and to the move mode otherwise.
                if (ip->GetCommandMode() && ip->GetCommandMode()->ID() == CID_STDPICK) {
                    if (helper->IsCreating())
                        ResumeCreation(ip);
                    else
                        ip->SetStdCommandMode(CID_OBJMOVE);
                } else {
                    ip->SetPickMode(this);
                }
                // Looked up again because InitDialog leaves it null during creation, and Filter
                // and LinkTo refuse everything without it.
                helperNode = SelectedHelperNode();
            }
            return 1;
    }
    return 0;
}

BOOL FlareObjectDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            InitDialog(map, hWnd);
            return 1;
        case WM_DESTROY:
            ReleaseButtons();
            return 0;
        case PMC_ITEM_REMAPPED:
            // A changed gradient does not alter this page, but the noise preview is drawn again to
            // show it.
            if (wParam == PID_PARTICLE_GRADIENT) {
                TumultPreviewDlg *preview = GetFlareTumultPreview();
                if (preview && helper)
                    preview->TumultPreviewRequest(TUMULT_REQUEST_DRAW, t, nullptr);
                return 0;
            }
            if (wParam != PID_RENDER_MODE)
                return 0;
            SetSetupText(map);
            return 1;
        case PMC_ITEM_MAPPED:
            if (wParam != PID_RENDER_MODE)
                return 0;
            SetSetupText(map);
            return 1;
        case WM_COMMAND:
            return Command(t, map, LOWORD(wParam), HIWORD(wParam));
    }
    return 0;
}

int FlareObjectDlg::SaveSettingFile(HWND owner) {
    return SaveSettings(ReadSettingPath, StoreSettingPath);
}

int FlareObjectDlg::LoadSettingFile(HWND owner) {
    return LoadSettings(owner, ReadSettingPath, StoreSettingPath);
}

namespace {

// Labels and patterns alternate, each ended by a null; the literal's own terminator adds the
// second null that closes the list.
const char kFilter[] = "Nimbrel (*.nbl)\0*.nbl\0All Files (*.*)\0*.*\0";

}  // namespace

int ParentLinkUI::SaveSettings(int (*readPath)(char *), int (*storePath)(const char *)) {
    if (!helper)
        return 0;
    char folder[SETTINGS_PATH_SIZE] = "";
    int haveFolder = readPath(folder);
    // The save dialog completes a typed name with ".nbl" itself, so that its
    // question before replacing a file is asked of the file that is written.
    SettingsDialog dialog = {GetCOREInterface()->GetMAXHWnd(), GetFlareInstance(), kFilter, "Save Nimbrel-File", "nbl",
                             haveFolder ? folder : nullptr};
    // The lambda captures nothing, so the helper travels as the untyped pointer and is cast back
    // here; the argument passed below must therefore be a FlareObject.
    auto save = [](void *h, const char *path) { return SaveFlareSettings(static_cast<FlareObject *>(h), path); };
    return UseSettingsFile(TRUE, dialog, FLARE_SETTINGS_EXT, save, helper, storePath);
}

int ParentLinkUI::LoadSettings(HWND owner, int (*readPath)(char *), int (*storePath)(const char *)) {
    if (!helper)
        return 0;
    char folder[SETTINGS_PATH_SIZE] = "";
    int haveFolder = readPath(folder);
    // The instance comes from the owner window when there is one, otherwise from the plug-in.
    HINSTANCE instance = owner ? HINSTANCE(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : GetFlareInstance();
    // A name is opened as typed.
    SettingsDialog dialog = {owner, instance, kFilter, "Load Nimbrel-File", nullptr, haveFolder ? folder : nullptr};
    auto load = [](void *h, const char *path) { return LoadFlareSettings(static_cast<FlareObject *>(h), path); };
    return UseSettingsFile(FALSE, dialog, FLARE_SETTINGS_EXT, load, helper, storePath);
}
