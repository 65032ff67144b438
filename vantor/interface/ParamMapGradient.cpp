// The gradient kind of parameter map items: a "GradientControl" bound to a
// gradient parameter of a parameter block.
#include <new>

#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/GradientControl.h"
#include "vantor/interface/Parammap.h"

// Links a gradient control in a dialog to a gradient parameter, in both directions. map sends the
// parameter's gradient to the control to be shown, and remap hands the same gradient over to be
// filled from the control. Edits arrive in proc as WM_COMMAND: a single key change goes through
// applyKeyEvent straight to the gradient, a replacement of the whole lists goes through remap, and
// either way the block and the manager are told afterwards. create has to run first, because it
// finds the window handle that map, remap and proc test before they use it.
GradientMap::GradientMap(int pid, int anim, int controlId, int staticId)
    : ParamMapItem(pid, anim, controlId, staticId) {}

AColorGradient *GradientMap::getGradient() {
    ParameterBlock *block = getBlock();
    // The tests run in this order because a pid of -1 stands for an item with no parameter and
    // must not reach GetParameterType. Callers get null for that, for another parameter type and
    // for an owner that is no ParameterBlock.
    if (!block || pid == -1 || block->GetParameterType(pid, 0) != PARAM_GRADIENT)
        return nullptr;
    return dynamic_cast<AColorGradient *>(block->GetParameter(pid, 0));
}

int GradientMap::create(HWND dlg) {
    ParamMapItem::create(dlg);
    if (!dlg)
        return 1;
    hCtrl = GetDlgItem(dlg, controlId);
    return getGradient() ? 1 : 0;
}

void GradientMap::destroy() {
    hCtrl = nullptr;
    ParamMapItem::destroy();
}

// The gradient goes in both message parameters: the control reads it from
// the first.
static void sendGradient(HWND control, UINT msg, AColorGradient *g) {
    SendMessageA(control, msg, reinterpret_cast<WPARAM>(g), reinterpret_cast<LPARAM>(g));
}

void GradientMap::map() {
    if (!hDlg || !pblock)
        return;
    // With a pid of -1 nothing is loaded, but mapTail still runs, so the value proc and the user
    // dialog hear of the map anyway.
    if (pid != -1) {
        AColorGradient *g = getGradient();
        if (g && hCtrl) {
            sendGradient(hCtrl, GC_LOADGRADIENT, g);
            showStatic();
        }
    }
    mapTail();
}

void GradientMap::remap() {
    if (!hDlg || !pblock)
        return;
    if (pid != -1) {
        AColorGradient *g = getGradient();
        if (g && hCtrl)
            sendGradient(hCtrl, GC_STOREGRADIENT, g);
    }
    remapTail();
}

static Color keyColor(const GradientNode *key) {
    const GradientColorNode *c = static_cast<const GradientColorNode *>(key);
    return Color(c->r, c->g, c->b);
}

static float keyAlpha(const GradientNode *key) {
    return static_cast<const GradientAlphaNode *>(key)->alpha;
}

bool GradientMap::applyKeyEvent(AColorGradient *g, int code, LPARAM lParam) {
    // Deletions carry the key id; every other edit the control's key.
    const GradientNode *key = reinterpret_cast<const GradientNode *>(lParam);
    int id = int(lParam);
    // For a deletion lParam is the id itself, and an id of 0 would look like a null key; that is
    // why the null test leaves out the two deletion codes.
    bool needsKey = code != GCN_COLORDELETED && code != GCN_ALPHADELETED;
    if (needsKey && !key)
        return false;
    float tan[2] = {0.0f, 0.0f};
    switch (code) {
        case GCN_COLORCHANGED:
            g->SetColorKey(key->id, keyColor(key));
            return true;
        case GCN_COLORMOVED:
            g->MoveColorKey(key->id, key->position);
            return true;
        case GCN_COLORDELETED:
            g->DeleteColorKey(id);
            return true;
        case GCN_COLORCREATED:
            // A key made as a copy of another carries that key's look, not the
            // colour the gradient has where it lies.
            if (GradientColorNode *made = g->CreateColorKey(key->position)) {
                // The tangents are passed as a pair, incoming first. The id comes from the key the
                // gradient returned, not from the control's key.
                tan[0] = key->inTan, tan[1] = key->outTan;
                g->SetColorKey(made->id, keyColor(key));
                g->SetColorKeyType(made->id, key->type);
                g->SetColorKeyTan(made->id, tan);
            }
            return true;
        case GCN_COLORTANGENT:
            // The control fills tan before SendMessageA returns, so the local array can be handed
            // on at once.
            SendMessageA(hCtrl, GC_GETCOLORTAN, key->id, reinterpret_cast<LPARAM>(tan));
            g->SetColorKeyTan(key->id, tan);
            return true;
        case GCN_COLORTYPE:
            g->SetColorKeyType(key->id, int(SendMessageA(hCtrl, GC_GETCOLORTYPE, key->id, 0)));
            return true;
        case GCN_ALPHACHANGED:
            g->SetAlphaKey(key->id, keyAlpha(key));
            return true;
        case GCN_ALPHAMOVED:
            g->MoveAlphaKey(key->id, key->position);
            return true;
        case GCN_ALPHACREATED:
            if (GradientAlphaNode *made = g->CreateAlphaKey(key->position)) {
                tan[0] = key->inTan, tan[1] = key->outTan;
                g->SetAlphaKey(made->id, keyAlpha(key));
                g->SetAlphaKeyType(made->id, key->type);
                g->SetAlphaKeyTan(made->id, tan);
            }
            return true;
        case GCN_ALPHADELETED:
            g->DeleteAlphaKey(id);
            return true;
        case GCN_ALPHATANGENT:
            SendMessageA(hCtrl, GC_GETALPHATAN, key->id, reinterpret_cast<LPARAM>(tan));
            g->SetAlphaKeyTan(key->id, tan);
            return true;
        case GCN_ALPHATYPE:
            g->SetAlphaKeyType(key->id, int(SendMessageA(hCtrl, GC_GETALPHATYPE, key->id, 0)));
            return true;
    }
    return false;
}

int GradientMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COMMAND)
        return ParamMapItem::proc(dlg, msg, wParam, lParam);
    if (LOWORD(wParam) != controlId)
        return staticProc(wParam);
    int code = HIWORD(wParam);
    ParameterBlock *block = getBlock();
    AColorGradient *g = getGradient();
    if (!block || !g || !hCtrl)
        return 1;
    busy = 1;
    if (code == GCN_SHARED || code == GCN_SWAPPED) {
        // The control's lists were replaced as a whole: all of them are stored
        // before the change is announced.
        remap();
        block->ParameterChanged(pid);
        if (pmap)
            GetParamMapManager()->notifyRemap(pmap, pid);
    } else if (applyKeyEvent(g, code, lParam)) {
        block->ParameterChanged(pid);
        if (pmap)
            GetParamMapManager()->notifyRemap(pmap, pid);
        // remap ends in remapTail, which already sends PMC_ITEM_REMAPPED to the user dialog; the
        // single-key branch does not pass through there and has to send it itself.
        if (userDlg)
            userDlg->DlgProc(time, pmap, hDlg, PMC_ITEM_REMAPPED, pid, 0);
    }
    busy = 0;
    return 1;
}

ParamMapItem *GradientMap::Clone() {
    // Only the constructor arguments are carried over; the copy needs its own create.
    return new (std::nothrow) GradientMap(pid, animatable, controlId, staticId);
}
