#include "host/interface.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>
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
#include "growth.h"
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

// The part of name before its trailing digits.
size_t BaseLength(const std::string &name) {
    size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    return end;
}

INode *NewRoot() {
    INode *root = new INode;
    root->SetName(ROOT_NAME);
    return root;
}

// Calls f for every node below root (root excluded), in pre-order, until f
// answers true; answers that node. Without the memory for the walk it answers
// null and, when failed is given, sets it.
template <class F>
INode *FindBelow(INode *root, F f, bool *failed = nullptr) {
    if (!root)
        return nullptr;
    try {
        std::vector<std::pair<INode *, int>> path{{root, 0}};
        while (!path.empty()) {
            auto &at = path.back();
            if (at.second >= at.first->NumberOfChildren()) {
                path.pop_back();
                continue;
            }
            INode *c = at.first->GetChildNode(at.second++);
            if (f(c))
                return c;
            path.emplace_back(c, 0);
        }
    } catch (const std::bad_alloc &) {
        if (failed)
            *failed = true;
    }
    return nullptr;
}

// Deletes every node below top, deepest first and, among children, the last
// first. Each node deleted is its parent's last child, which it leaves at
// once; the walk needs no stack (a chain of nodes is as deep as it is long).
void DeleteBelow(INode *top) {
    INode *at = top;
    while (true) {
        if (int n = at->NumberOfChildren()) {
            at = at->GetChildNode(n - 1);
            continue;
        }
        if (at == top)
            return;
        INode *up = at->GetParentNode();
        at->DeleteMe();
        at = up;
    }
}

}  // namespace

// The names of the nodes below the root: how many nodes have each name, and
// for each base the numbers n its nodes are named with (base + "%02d" of n),
// kept as runs of consecutive numbers so the first free one is found at once.
struct SceneNames {
    struct Numbers {
        std::unordered_map<size_t, size_t> nodes;  // number -> nodes named with it
        std::map<size_t, size_t> runs;             // first -> last of each run of used numbers
        void Use(size_t n) {
            if (nodes[n]++)
                return;
            size_t first = n, last = n;
            auto after = runs.find(n + 1);
            if (after != runs.end()) {
                last = after->second;
                runs.erase(after);
            }
            auto before = runs.lower_bound(n);
            if (before != runs.begin() && std::prev(before)->second + 1 == n) {
                std::prev(before)->second = last;
                return;
            }
            runs.emplace(first, last);
        }
        void Drop(size_t n) {
            auto count = nodes.find(n);
            if (count == nodes.end() || --count->second)
                return;
            nodes.erase(count);
            auto run = std::prev(runs.upper_bound(n));
            size_t first = run->first, last = run->second;
            runs.erase(run);
            if (first < n)
                runs.emplace(first, n - 1);
            if (n < last)
                runs.emplace(n + 1, last);
        }
        size_t FirstFree() const { return runs.empty() || runs.begin()->first > 1 ? 1 : runs.begin()->second + 1; }
    };
    bool valid = false;
    size_t builds = 0;  // how often it was built from the scene
    std::unordered_map<std::string, size_t> exact;
    std::unordered_map<std::string, Numbers> bases;

    void Clear() {
        valid = false;
        exact.clear();
        bases.clear();
    }
    // Both throw std::bad_alloc.
    void Add(const std::string &name) {
        ++exact[name];
        size_t end = BaseLength(name);
        std::string base = name.substr(0, end);
        if (size_t n = NumberAfter(base, name.c_str()))
            bases[base].Use(n);
    }
    void Remove(const std::string &name) {
        auto found = exact.find(name);
        if (found == exact.end())
            return;
        if (!--found->second)
            exact.erase(found);
        std::string base = name.substr(0, BaseLength(name));
        auto numbers = bases.find(base);
        if (size_t n = NumberAfter(base, name.c_str()); n && numbers != bases.end()) {
            numbers->second.Drop(n);
            if (numbers->second.nodes.empty())
                bases.erase(numbers);
        }
    }
};

void SceneNamesDeleter::operator()(SceneNames *s) const {
    delete s;
}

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
    // Named directly: the core interface makes its first root before it is
    // there to be told of names.
    root = new INode;
    root->name = ROOT_NAME;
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

namespace {

// Appends item to list unless it is null or listed; without the memory for
// it the list stays as it was (the item is left out).
template <class T>
void AddOnce(std::vector<T *> &list, T *item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end() && MakeRoom(list))
        list.push_back(item);
}

// Calls call for each item of list in order that is still listed when its
// turn comes (a call may register or unregister others). Without the memory
// for a copy of the list, walks the list itself, which a call may change.
template <class T, class Call>
void CallListed(const std::vector<T *> &list, Call call) {
    std::vector<T *> copy;
    try {
        copy = list;
    } catch (const std::bad_alloc &) {
        for (size_t i = 0; i < list.size(); ++i) {
            T *item = list[i];
            call(item);
            // Go on after the item, wherever it is now.
            auto at = std::find(list.begin(), list.end(), item);
            i = at == list.end() ? i - 1 : size_t(at - list.begin());
        }
        return;
    }
    for (T *item : copy)
        if (std::find(list.begin(), list.end(), item) != list.end())
            call(item);
}

}  // namespace

void Interface::SetTime(TimeValue t, BOOL redraw) {
    if (t != time) {
        time = t;
        CallListed(timeCallbacks, [t](TimeChangeCallback *tc) { tc->TimeChanged(t); });
    }
    if (redraw)
        RedrawViews(t);
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback *tc) {
    AddOnce(timeCallbacks, tc);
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
    CallListed(redrawCallbacks, [this](RedrawViewsCallback *cb) { cb->proc(this); });
}

void Interface::RegisterRedrawViewsCallback(RedrawViewsCallback *cb) {
    AddOnce(redrawCallbacks, cb);
}

void Interface::UnRegisterRedrawViewsCallback(RedrawViewsCallback *cb) {
    redrawCallbacks.erase(std::remove(redrawCallbacks.begin(), redrawCallbacks.end(), cb), redrawCallbacks.end());
}

INode *Interface::GetSelNode(int i) {
    return i >= 0 && i < GetSelNodeCount() ? selection[size_t(i)] : nullptr;
}

void Interface::SelectNode(INode *node, int clearSel) {
    if (clearSel) {
        // Leaves node selected when it already is, without a second message;
        // the others leave in the order they were selected, each from the
        // front of the selection or from just behind node.
        std::vector<INode *> others;
        if (MakeRoom(others, selection.size())) {
            for (INode *n : selection)
                if (n != node)
                    others.push_back(n);
            for (INode *n : others)
                DeSelectNode(n);
        } else {
            // Without the memory for the list, from the live selection.
            for (size_t at = 0; at < selection.size();)
                if (selection[at] == node)
                    ++at;
                else
                    DeSelectNode(selection[at]);
        }
    }
    if (!node || node->selected || node->isRoot)
        return;
    // Without the memory, the node is not selected.
    if (!HasMemoryFor(kSmallGrowth))
        return;
    try {
        selection.push_back(node);
    } catch (const std::bad_alloc &) {
        return;
    }
    node->selected = true;
    node->NotifyDependents(FOREVER, 0, REFMSG_NODE_SELECTION_CHANGED);
}

void Interface::TakeFromSelection(INode *node) {
    // From both ends at once: a node near either end is found, and erased,
    // in a few steps.
    for (size_t front = 0, back = selection.size(); front < back; ++front) {
        if (selection[front] == node) {
            selection.erase(selection.begin() + std::ptrdiff_t(front));
            return;
        }
        if (selection[--back] == node) {
            selection.erase(selection.begin() + std::ptrdiff_t(back));
            return;
        }
    }
}

void Interface::DeSelectNode(INode *node) {
    if (!node || !node->selected)
        return;
    node->selected = false;
    TakeFromSelection(node);
    node->NotifyDependents(FOREVER, 0, REFMSG_NODE_SELECTION_CHANGED);
}

void Interface::ClearNodeSelection(BOOL redraw) {
    while (!selection.empty())
        DeSelectNode(selection.back());
    if (redraw)
        RedrawViews(time);
}

void Interface::NodeGone(INode *node) {
    if (node->selected) {
        node->selected = false;
        TakeFromSelection(node);
    }
    if (node == root) {
        root = nullptr;
        if (names)
            names->Clear();
    }
}

bool Interface::NamesKept() const {
    return names && names->valid;
}

size_t Interface::NameBuilds() const {
    return names ? names->builds : 0;
}

void Interface::ForgetNames() {
    if (names)
        names->Clear();
}

bool Interface::InScene(INode *node) {
    if (!root || !node)
        return false;
    for (INode *up = node->parent; up; up = up->parent)
        if (up == root)
            return true;
    return false;
}

void Interface::NamesEntered(INode *node, bool subtree) { NamesMoved(node, subtree, true); }

void Interface::NamesLeft(INode *node, bool subtree) { NamesMoved(node, subtree, false); }

// The index counts the names of a node (with subtree, of all below it too)
// that entered or left the scene; without the memory for that it is cleared,
// and built again when next asked.
void Interface::NamesMoved(INode *node, bool subtree, bool entered) {
    if (!names || !names->valid)
        return;
    if (!HasMemoryFor(kSmallGrowth)) {
        names->Clear();
        return;
    }
    auto count = [&](INode *at) {
        if (entered)
            names->Add(at->name);
        else
            names->Remove(at->name);
    };
    try {
        if (!subtree) {
            count(node);
            return;
        }
        std::vector<INode *> todo{node};
        while (!todo.empty()) {
            INode *at = todo.back();
            todo.pop_back();
            count(at);
            todo.insert(todo.end(), at->children.begin(), at->children.end());
        }
    } catch (const std::bad_alloc &) {
        names->Clear();
    }
}

void Interface::NameChanged(INode *node, const std::string &old) {
    if (!NamesKept() || !InScene(node))
        return;
    if (!HasMemoryFor(kSmallGrowth)) {
        names->Clear();
        return;
    }
    try {
        names->Remove(old);
        names->Add(node->name);
    } catch (const std::bad_alloc &) {
        names->Clear();
    }
}

INode *Interface::CreateObjectNode(Object *obj) {
    if (!obj || !root)
        return nullptr;
    INode *node = NewOrNull<INode>();
    if (!node)
        return nullptr;
    bool named = false;
    try {
        std::string name = obj->GetClassName() + "01";
        // The root's place for the node is made first: nothing fails after
        // the node took its object.
        named = MakeRoom(root->children) && UniqueName(name);
        if (named)
            node->name = name;
    } catch (const std::bad_alloc &) {
        named = false;
    }
    if (!named) {
        delete node;
        return nullptr;
    }
    // The reference system's own failures answer null too (the caller keeps
    // the object), and once the node is in the scene it is answered.
    try {
        node->SetObjectRef(obj);
    } catch (const std::bad_alloc &) {
    }
    if (node->GetObjectRef() != obj) {
        delete node;
        return nullptr;
    }
    try {
        root->AttachChild(node, 0);
        // Without the memory for its undo record the node stays, as made.
        HoldNodeCreation(node);
    } catch (const std::bad_alloc &) {
    }
    return node;
}

INode *Interface::GetINodeByName(const char *name) {
    if (!name)
        return nullptr;
    return FindBelow(root, [name](INode *n) { return std::strcmp(n->GetName(), name) == 0; });
}

INode *Interface::GetINodeFromRenderID(WORD id) {
    return FindBelow(root, [id](INode *n) { return n->GetRenderID() == id; });
}

void Interface::MakeNameUnique(std::string &name) {
    UniqueName(name);
}

bool Interface::UniqueName(std::string &name) {
    if (!HasMemoryFor(kSmallGrowth))
        return false;
    try {
        std::string base = name.substr(0, BaseLength(name));
        if (!names)
            names.reset(new SceneNames);
        if (!names->valid && root) {
            // One walk of the scene builds the index; the nodes keep it so.
            std::vector<INode *> todo(root->children.begin(), root->children.end());
            while (!todo.empty()) {
                INode *at = todo.back();
                todo.pop_back();
                names->Add(at->name);
                todo.insert(todo.end(), at->children.begin(), at->children.end());
            }
            names->valid = true;
            ++names->builds;
        }
        if (!names->exact.count(name))
            return true;
        auto numbers = names->bases.find(base);
        name = Numbered(base, numbers == names->bases.end() ? 1 : numbers->second.FirstFree());
        return true;
    } catch (const std::bad_alloc &) {
        if (names)
            names->Clear();
    }
    // Without the memory for the index, one search of the scene per name tried.
    bool failed = false;
    auto taken = [&](const std::string &s) {
        return FindBelow(
                   root, [&s](INode *n) { return s == n->GetName(); }, &failed) ||
               failed;
    };
    try {
        if (!taken(name))
            return true;
        std::string base = name.substr(0, BaseLength(name));
        for (size_t n = 1; !failed; ++n) {
            std::string candidate = Numbered(base, n);
            if (!taken(candidate)) {
                name.swap(candidate);
                return true;
            }
        }
    } catch (const std::bad_alloc &) {
    }
    return false;
}

const char *Interface::GetDir(int which) {
    for (auto &d : dirs)
        if (d.first == which)
            return d.second.c_str();
    return "";
}

void Interface::SetDir(int which, const char *dir) {
    // Without the memory for it, the directory stays as it was.
    if (!HasMemoryFor(kSmallGrowth))
        return;
    try {
        for (auto &d : dirs) {
            if (d.first == which) {
                d.second = dir ? dir : "";
                return;
            }
        }
        dirs.emplace_back(which, dir ? dir : "");
    } catch (const std::bad_alloc &) {
    }
}

void Interface::ReplaceRoot(INode *newRoot) {
    // The names are indexed again for the new scene when next asked.
    if (names)
        names->Clear();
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
