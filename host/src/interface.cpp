#include "host/interface.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "host/camera.h"
#include "host/control.h"
#include "host/geomobject.h"
#include "host/light.h"
#include "host/hostparamblock.h"
#include "host/inode.h"
#include "host/log.h"
#include "host/mainwnd.h"
#include "host/spacewarp.h"
#include "host/notify.h"
#include "host/placeholder.h"
#include "host/scanline.h"
#include "host/viewexp.h"
#include "hostclasses.h"
#include "nodecreate_undo.h"

namespace {

int ticksPerFrame = 160;

const char *ROOT_NAME = "Scene Root";

// base followed by n as "%02d" writes it.
std::string Numbered(const std::string &base, size_t n) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lu", static_cast<unsigned long>(n));
    return base + digits;
}

// The number n >= 1 for which name is Numbered(base, n); 0 when there is none.
size_t NumberAfter(const std::string &base, const char *name) {
    if (std::strncmp(name, base.c_str(), base.size()) != 0)
        return 0;
    const char *digits = name + base.size();
    size_t len = std::strlen(digits);
    // Two digits at least, and no leading zero beyond them ("01", "10", "100").
    if (len < 2 || len > 9 || (len > 2 && digits[0] == '0'))
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < len; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(digits[i])))
            return 0;
        n = 10 * n + size_t(digits[i] - '0');
    }
    return n;
}

INode *NewRoot() {
    INode *root = new INode;
    root->SetName(ROOT_NAME);
    return root;
}

// Calls f for every node below root (root excluded), in pre-order, until f
// answers true; answers that node.
INode *FindBelow(INode *root, const std::function<bool(INode *)> &f) {
    if (!root)
        return nullptr;
    for (int i = 0; i < root->NumberOfChildren(); ++i) {
        INode *c = root->GetChildNode(i);
        if (f(c))
            return c;
        if (INode *found = FindBelow(c, f))
            return found;
    }
    return nullptr;
}

// Deletes every node below n, deepest first.
void DeleteBelow(INode *n) {
    while (n->NumberOfChildren() > 0) {
        INode *c = n->GetChildNode(n->NumberOfChildren() - 1);
        DeleteBelow(c);
        c->DeleteMe();
    }
}

}  // namespace

ReferenceTarget *CreateHostInstance(SClass_ID sid, const Class_ID &cid) {
    if (sid == BASENODE_CLASS_ID && cid == NODE_CLASS_ID)
        return new INode;
    if (sid == GEN_DERIVOB_CLASS_ID && cid == DERIVOB_CLASS_ID)
        return CreateDerivedObjectForLoad();
    if (sid == RENDERER_CLASS_ID && cid == SCANLINE_RENDERER_CLASS_ID)
        return new ScanlineRenderer;
    if (sid == PARAMETER_BLOCK_CLASS_ID && cid == HOSTPARAMBLOCK_CLASS_ID)
        return new HostParamBlock;
    if (sid == GEOMOBJECT_CLASS_ID && cid == TRIOBJ_CLASS_ID)
        return CreateNewTriObject();
    if (sid == LIGHT_CLASS_ID && cid == OMNI_LIGHT_CLASS_ID)
        return new OmniLight;
    if (sid == CAMERA_CLASS_ID && cid == FREE_CAMERA_CLASS_ID)
        return new FreeCamera;
    if (sid == WSM_OBJECT_CLASS_ID && cid == GRAVITY_CLASS_ID)
        return new GravityObject;
    if (sid == WSM_OBJECT_CLASS_ID && cid == WIND_CLASS_ID)
        return new WindObject;
    if (sid == WSM_OBJECT_CLASS_ID && cid == DEFLECTOR_CLASS_ID)
        return new DeflectorObject;
    if (sid == WSM_CLASS_ID && cid == SPACEWARP_BINDING_CLASS_ID)
        return CreateSpaceWarpBindingForLoad();
    if (cid == PLACEHOLDER_CLASS_ID)
        return CreatePlaceholder(sid);
    if (ReferenceTarget *shading = CreateHostShadeInstance(sid, cid))
        return shading;
    return CreateHostController(sid, cid);
}

Interface::Interface() {
    root = NewRoot();
    root->isRoot = true;
}

Interface::~Interface() {}

Interface *GetCOREInterface() {
    // Never destroyed: plug-ins may be gone by the time the process ends.
    static Interface *core = new IObjCreate;
    return core;
}

int GetTicksPerFrame() {
    return ticksPerFrame;
}

BOOL SetTicksPerFrame(int ticks) {
    if (ticks <= 0 || TIME_TICKSPERSEC % ticks)
        return FALSE;
    ticksPerFrame = ticks;
    return TRUE;
}

int GetFrameRate() {
    return TIME_TICKSPERSEC / ticksPerFrame;
}

void Interface::SetTime(TimeValue t, BOOL redraw) {
    if (t != time) {
        time = t;
        std::vector<TimeChangeCallback *> callbacks = timeCallbacks;
        for (TimeChangeCallback *tc : callbacks)
            if (std::find(timeCallbacks.begin(), timeCallbacks.end(), tc) != timeCallbacks.end())
                tc->TimeChanged(t);
    }
    if (redraw)
        RedrawViews(t);
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback *tc) {
    if (tc && std::find(timeCallbacks.begin(), timeCallbacks.end(), tc) == timeCallbacks.end())
        timeCallbacks.push_back(tc);
}

void Interface::UnRegisterTimeChangeCallback(TimeChangeCallback *tc) {
    timeCallbacks.erase(std::remove(timeCallbacks.begin(), timeCallbacks.end(), tc), timeCallbacks.end());
}

void Interface::RedrawViews(TimeValue t, DWORD vpFlags, ReferenceTarget *change) {
    if (redrawSuspended > 0)
        return;
    ++redraws;
    lastRedrawTime = t;
    lastRedrawFlags = vpFlags;
    for (int i = 0; i < 4; ++i)
        if (HWND vp = GetHostViewportWindow(i))
            InvalidateRect(vp, nullptr, FALSE);
    std::vector<RedrawViewsCallback *> callbacks = redrawCallbacks;
    for (RedrawViewsCallback *cb : callbacks)
        if (std::find(redrawCallbacks.begin(), redrawCallbacks.end(), cb) != redrawCallbacks.end())
            cb->proc(this);
}

void Interface::RegisterRedrawViewsCallback(RedrawViewsCallback *cb) {
    if (cb && std::find(redrawCallbacks.begin(), redrawCallbacks.end(), cb) == redrawCallbacks.end())
        redrawCallbacks.push_back(cb);
}

void Interface::UnRegisterRedrawViewsCallback(RedrawViewsCallback *cb) {
    redrawCallbacks.erase(std::remove(redrawCallbacks.begin(), redrawCallbacks.end(), cb), redrawCallbacks.end());
}

INode *Interface::GetSelNode(int i) {
    return i >= 0 && i < GetSelNodeCount() ? selection[i] : nullptr;
}

void Interface::SelectNode(INode *node, int clearSel) {
    if (clearSel) {
        // Leaves node selected when it already is, without a second message.
        std::vector<INode *> others;
        for (INode *n : selection)
            if (n != node)
                others.push_back(n);
        for (INode *n : others)
            DeSelectNode(n);
    }
    if (!node || node->selected || node->isRoot)
        return;
    node->selected = true;
    selection.push_back(node);
    node->NotifyDependents(FOREVER, 0, REFMSG_NODE_SELECTION_CHANGED);
}

void Interface::DeSelectNode(INode *node) {
    if (!node || !node->selected)
        return;
    node->selected = false;
    selection.erase(std::remove(selection.begin(), selection.end(), node), selection.end());
    node->NotifyDependents(FOREVER, 0, REFMSG_NODE_SELECTION_CHANGED);
}

void Interface::ClearNodeSelection(BOOL redraw) {
    while (!selection.empty())
        DeSelectNode(selection.back());
    if (redraw)
        RedrawViews(time);
}

void Interface::NodeGone(INode *node) {
    node->selected = false;
    selection.erase(std::remove(selection.begin(), selection.end(), node), selection.end());
    if (node == root)
        root = nullptr;
}

INode *Interface::CreateObjectNode(Object *obj) {
    if (!obj || !root)
        return nullptr;
    INode *node = new INode;
    std::string name = obj->GetClassName() + "01";
    MakeNameUnique(name);
    node->name = name;
    node->SetObjectRef(obj);
    root->AttachChild(node, 0);
    HoldNodeCreation(node);
    return node;
}

INode *Interface::GetINodeByName(const char *name) {
    if (!name)
        return nullptr;
    return FindBelow(root, [name](INode *n) { return std::string(n->GetName()) == name; });
}

INode *Interface::GetINodeFromRenderID(WORD id) {
    return FindBelow(root, [id](INode *n) { return n->GetRenderID() == id; });
}

void Interface::MakeNameUnique(std::string &name) {
    size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    std::string base = name.substr(0, end);
    // One walk of the scene: whether the name is taken, and the numbers n of
    // the names base + "%02d" of n that are. The answer is the first free n,
    // which is at most one past how many there are.
    bool taken = false;
    std::vector<size_t> numbers;
    try {
        std::vector<INode *> todo{root};
        while (!todo.empty()) {
            INode *at = todo.back();
            todo.pop_back();
            for (int i = 0; i < at->NumberOfChildren(); ++i) {
                INode *c = at->GetChildNode(i);
                todo.push_back(c);
                const char *s = c->GetName();
                taken = taken || name == s;
                size_t n = NumberAfter(base, s);
                if (n)
                    numbers.push_back(n);
            }
        }
    } catch (const std::bad_alloc &) {
        // Without the memory for the walk, one search of the scene per name tried.
        if (!GetINodeByName(name.c_str()))
            return;
        for (int n = 1;; ++n) {
            std::string candidate = Numbered(base, size_t(n));
            if (!GetINodeByName(candidate.c_str())) {
                name = candidate;
                return;
            }
        }
    }
    if (!taken)
        return;
    std::vector<char> used(numbers.size() + 2, 0);
    for (size_t n : numbers)
        if (n < used.size())
            used[n] = 1;
    size_t n = 1;
    while (used[n])
        ++n;
    name = Numbered(base, n);
}

const char *Interface::GetDir(int which) {
    for (auto &d : dirs)
        if (d.first == which)
            return d.second.c_str();
    return "";
}

void Interface::SetDir(int which, const char *dir) {
    for (auto &d : dirs) {
        if (d.first == which) {
            d.second = dir ? dir : "";
            return;
        }
    }
    dirs.emplace_back(which, dir ? dir : "");
}

void Interface::ReplaceRoot(INode *newRoot) {
    if (root) {
        ClearNodeSelection(FALSE);
        DeleteBelow(root);
        INode *old = root;
        old->DeleteMe();
    }
    root = newRoot;
    root->isRoot = true;
}

void Interface::ResetScene() {
    BroadcastNotification(NOTIFY_SYSTEM_PRE_RESET);
    AnimateOff();
    ReplaceRoot(NewRoot());
    ticksPerFrame = 160;
    SetTime(0, FALSE);
    BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
}

// The main window and its command panel live in mainwnd.cpp; the interface forwards to them.
HWND Interface::GetMAXHWnd() {
    HWND wnd = GetHostMainWindow();
    return wnd ? wnd : CreateHostMainWindow();
}

HWND Interface::AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param,
                              DWORD flags, int category) {
    GetMAXHWnd();
    return CommandPanelAddRollupPage(hInst, dlgTemplate, dlgProc, title, param, flags, category);
}

void Interface::DeleteRollupPage(HWND hRollup) {
    CommandPanelDeleteRollupPage(hRollup);
}

IRollupWindow *Interface::GetCommandPanelRollup() {
    GetMAXHWnd();
    return ::GetCommandPanelRollup();
}

int Interface::GetCommandPanelTaskMode() {
    return ::GetCommandPanelTaskMode();
}

void Interface::SetCommandPanelTaskMode(int mode) {
    ::SetCommandPanelTaskMode(mode);
}

LogSys *Interface::Log() {
    static LogSys log;
    return &log;
}

void Interface::RegisterDlgWnd(HWND hDlg) {
    RegisterHostDlgWnd(hDlg);
}

int Interface::UnRegisterDlgWnd(HWND hDlg) {
    return UnRegisterHostDlgWnd(hDlg);
}
