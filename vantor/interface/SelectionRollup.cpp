// The "Selection" page and its pick list.
#include "vantor/interface/SelectionRollup.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "host/custcont.h"
#include "host/inode.h"
#include "host/interface.h"
#include "resources/vantor/resource.h"
#include "vantor/core/CopyText.h"
#include "vantor/core/ScanTree.h"
#include "vantor/interface/BitmapPairs.h"
#include "vantor/interface/INodeProvider.h"
#include "vantor/interface/LibServices.h"

namespace {

// Shared by all SelectionRollup objects. Which of them answers the page's messages is decided by
// the pointer in the window's GWLP_USERDATA, not by this variable.
HWND page = nullptr;
// Made by the first AddRollup that finds none and destroyed in DelRollup. The page's buttons draw
// from it, so it has to outlive them.
HIMAGELIST images = nullptr;

// Every button the layouts below can use. SetUpButtons hides those that the current layout leaves
// out, so a button added to Layout belongs here too.
const int kButtons[] = {IDC_SEL_ONLY, IDC_SEL_LEFT2, IDC_SEL_RIGHT2, IDC_SEL_LEFT3, IDC_SEL_MIDDLE3, IDC_SEL_RIGHT3};

// The id alone does not tell what a button does: IDC_SEL_ONLY can stand for each of the three
// roles, depending on the flags.
struct Slot {
    int id;
    SelectionRole role;
};

// At most three buttons, kept in place.
struct Slots {
    Slots(std::initializer_list<Slot> shown) {
        // The member initializers have run before this body, so count starts at 0; entries past
        // the third are dropped instead of written beyond the array.
        for (const Slot &s : shown)
            if (count < 3)
                items[count++] = s;
    }
    const Slot *begin() const { return items; }
    const Slot *end() const { return items + count; }
    Slot items[3] = {};
    int count = 0;
};

// The buttons shown for the three low bits of the flags.
Slots Layout(ULONG flags) {
    // The bits are SELROLL_PREV 1, SELROLL_NEXT 2 and SELROLL_EMITTER 4; higher flags do not
    // affect the layout. Flags 0x25 leave 5, so Prev goes left and Emitter right. Prev is leftmost
    // and Next rightmost wherever they share the page. With none of the three bits the result is
    // empty and no button shows.
    switch (flags & 7) {
        case 1:
            return {{IDC_SEL_ONLY, SELROLE_PREV}};
        case 2:
            return {{IDC_SEL_ONLY, SELROLE_NEXT}};
        case 4:
            return {{IDC_SEL_ONLY, SELROLE_EMITTER}};
        case 3:
            return {{IDC_SEL_LEFT2, SELROLE_PREV}, {IDC_SEL_RIGHT2, SELROLE_NEXT}};
        case 5:
            return {{IDC_SEL_LEFT2, SELROLE_PREV}, {IDC_SEL_RIGHT2, SELROLE_EMITTER}};
        case 6:
            return {{IDC_SEL_LEFT2, SELROLE_EMITTER}, {IDC_SEL_RIGHT2, SELROLE_NEXT}};
        case 7:
            return {{IDC_SEL_LEFT3, SELROLE_PREV}, {IDC_SEL_MIDDLE3, SELROLE_EMITTER}, {IDC_SEL_RIGHT3, SELROLE_NEXT}};
        default:
            return {};
    }
}

// The node step places after node among the scene's nodes whose object has
// cid, in pre-order (wrapping round); null when node is not among them.
INode *StepFrom(const Class_ID &cid, INode *node, int step) {
    // The tree is scanned anew on each call, so nodes added or deleted since the last click are
    // taken into account.
    ScanTree scan;
    scan.ScanByClassID(GetCOREInterface()->GetRootNode(), cid);
    int n = scan.Count();
    for (int i = 0; i < n; ++i)
        if (scan[i] == node)
            return scan[((i + step) % n + n) % n];
    return nullptr;
}

// With several nodes selected only the first one counts, both for the buttons and for the mark in
// the pick list.
INode *FirstSelected() {
    Interface *ip = GetCOREInterface();
    return ip->GetSelNodeCount() > 0 ? ip->GetSelNode(0) : nullptr;
}

void MakeImages() {
    images = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 4, 0);
    // The order matters: SetUpButtons asks for images 0 and 1 on a Prev button and 2 and 3 on a
    // Next button, the second of each pair being the grey one for the disabled state.
    const int pairs[4][2] = {{IDB_SEL_PREV, IDB_SEL_PREV_MASK},
                             {IDB_SEL_PREV_GREY, IDB_SEL_PREV_GREY_MASK},
                             {IDB_SEL_NEXT, IDB_SEL_NEXT_MASK},
                             {IDB_SEL_NEXT_GREY, IDB_SEL_NEXT_GREY_MASK}};
    AddBitmapPairs(images, GetVantorInstance(), pairs);
}

// Lives on the stack of OpenPickList. That is enough because the dialog is modal and PickProc
// reads it only during WM_INITDIALOG.
struct PickArgs {
    SelectionRollup *object;
    int mode;  // 0 nodes, 1 their emitters
};

}  // namespace

// Until AddRollup is called the flags are 0, which means no buttons, and null texts make TextOf
// answer the defaults.
SelectionRollup::SelectionRollup()
    : cid(0xFFFFFFFF, 0xFFFFFFFF),
      flags(0),
      title(nullptr),
      prevText(nullptr),
      nextText(nullptr),
      emitterText(nullptr),
      refNum(0) {}

// Frees only the texts. The page and its images are not tied to one object's life, so DelRollup,
// or ClassChanged on another object, has to come before this while the page still points here.
SelectionRollup::~SelectionRollup() {
    std::free(title);
    std::free(prevText);
    std::free(nextText);
    std::free(emitterText);
}

HWND SelectionRollup::GetPage() {
    return page;
}

// Goes through the same Layout as SetUpButtons, so a click is read by the rule that placed the
// button. An id that is not in the layout gives SELROLE_NONE.
SelectionRole SelectionRollup::RoleOf(ULONG flags, int id) {
    for (const Slot &s : Layout(flags))
        if (s.id == id)
            return s.role;
    return SELROLE_NONE;
}

const char *SelectionRollup::TextOf(SelectionRole role) const {
    switch (role) {
        case SELROLE_PREV:
            return prevText ? prevText : "< Prev";
        case SELROLE_NEXT:
            return nextText ? nextText : "Next >";
        case SELROLE_EMITTER:
            return emitterText ? emitterText : "Emitter";
        default:
            return "";
    }
}

// The object keeps its own copies, so the caller's strings are not needed afterwards. On an
// existing page a null caption leaves the shown text alone; the default appears when SetUpButtons
// next runs.
void SelectionRollup::SetNames(char *newTitle, char *newEmitter, char *newPrev, char *newNext) {
    std::free(title);
    std::free(prevText);
    std::free(nextText);
    std::free(emitterText);
    title = CopyText(newTitle);
    emitterText = CopyText(newEmitter);
    prevText = CopyText(newPrev);
    nextText = CopyText(newNext);
    if (!page)
        return;
    for (const Slot &s : Layout(flags)) {
        // The last branch can only mean the emitter, since Layout hands out no role besides the
        // three.
        const char *given = s.role == SELROLE_PREV ? newPrev : s.role == SELROLE_NEXT ? newNext : newEmitter;
        if (!given)
            continue;
        ICustButton *button = GetICustButton(GetDlgItem(page, s.id));
        if (button) {
            button->SetText(given);
            ReleaseICustButton(button);
        }
    }
    if (newTitle)
        SetWindowTextA(page, newTitle);
}

// Needs an existing page and the image list, so AddRollup calls it after making both.
void SelectionRollup::SetUpButtons(int enable) {
    Slots shown = Layout(flags);
    for (const Slot &s : shown) {
        ICustButton *button = GetICustButton(GetDlgItem(page, s.id));
        if (!button)
            continue;
        button->SetText(TextOf(s.role));
        if (enable)
            button->Enable(TRUE);
        else
            button->Disable();
        // Without this the button sends no BN_RIGHTCLICK, and PageProc could not open the pick
        // list.
        button->SetRightClickNotify(TRUE);
        if (s.role == SELROLE_PREV)
            button->SetImage(images, 0, 0, 1, 1, 16, 15);
        else if (s.role == SELROLE_NEXT)
            button->SetImage(images, 2, 2, 3, 3, 16, 15);
        ReleaseICustButton(button);
    }
    // Goes through all the buttons, not just the shown ones, so that a page used again with other
    // flags loses the buttons of its former layout.
    for (int id : kButtons) {
        bool show = false;
        for (const Slot &s : shown)
            show = show || s.id == id;
        ShowWindow(GetDlgItem(page, id), show ? SW_SHOW : SW_HIDE);
    }
}

HWND SelectionRollup::AddRollup(int enable, Class_ID id, ULONG newFlags) {
    // Set before the page is made, and kept even when the host gives none and null is returned.
    cid = id;
    flags = newFlags;
    if (!page) {
        // The pointer to this object reaches PageProc as the lParam of WM_INITDIALOG, so it is
        // stored for a new page only. A page that already exists goes on serving its former object
        // until ClassChanged is called.
        page = GetCOREInterface()->AddRollupPage(GetVantorInstance(), MAKEINTRESOURCEA(IDD_SELECTION), PageProc,
                                                 "Selection", (LPARAM)this, 0);
        if (!page)
            return nullptr;
    }
    if (!images)
        MakeImages();
    SetUpButtons(enable);
    ShowWindow(page, SW_SHOW);
    return page;
}

void SelectionRollup::DelRollup() {
    // The page goes before the image list, as its buttons use the images. PageProc may already
    // have cleared the variable on WM_DESTROY; the images are still freed then, and a second call
    // does nothing.
    if (page)
        GetCOREInterface()->DeleteRollupPage(page);
    page = nullptr;
    if (images)
        ImageList_Destroy(images);
    images = nullptr;
}

void SelectionRollup::ClassChanged() {
    // Only redirects the messages. The buttons keep the old object's captions and layout until
    // AddRollup sets them up for this one.
    if (page)
        SetWindowLongPtrA(page, GWLP_USERDATA, (LONG_PTR)this);
}

void SelectionRollup::SetRefNum(int n) {
    refNum = n;
}

void SelectionRollup::Enable() {
    if (!page)
        return;
    // Hidden buttons are switched too, so all six stay in the same state whichever layout shows.
    for (int id : kButtons) {
        ICustButton *button = GetICustButton(GetDlgItem(page, id));
        if (button) {
            button->Enable(TRUE);
            ReleaseICustButton(button);
        }
    }
}

void SelectionRollup::Disable() {
    if (!page)
        return;
    for (int id : kButtons) {
        ICustButton *button = GetICustButton(GetDlgItem(page, id));
        if (button) {
            button->Disable();
            ReleaseICustButton(button);
        }
    }
}

// Steps among the nodes of the class given here, which need not be the one stored by AddRollup.
INode *SelectionRollup::GetPrevNode(INode *node, Class_ID id) {
    return StepFrom(id, node, -1);
}

INode *SelectionRollup::GetNextNode(INode *node, Class_ID id) {
    return StepFrom(id, node, 1);
}

INode *SelectionRollup::GetEmitterNode(INode *node) {
    if (!node)
        return nullptr;
    INode *emitter = nullptr;
    // SELROLL_REFNODE is tested before SELROLL_PROVIDER and wins if both are set; with neither,
    // the parent node is the emitter.
    if (flags & SELROLL_REFNODE) {
        Object *obj = node->GetObjectRef();
        ReferenceTarget *ref = obj ? obj->GetReference(refNum) : nullptr;
        // Only a node is taken as one.
        if (ref && ref->SuperClassID() == BASENODE_CLASS_ID && ref->ClassID() == NODE_CLASS_ID)
            emitter = static_cast<INode *>(ref);
    } else if (flags & SELROLL_PROVIDER) {
        Object *obj = node->GetObjectRef();
        INodeProvider *provider = obj ? static_cast<INodeProvider *>(obj->GetInterface(I_NODEPROVIDER)) : nullptr;
        emitter = provider ? provider->GetNode(0, node) : nullptr;
    } else {
        emitter = node->GetParentNode();
    }
    // A node at the top level has the scene root as its parent, so it counts as having no emitter.
    return emitter && !emitter->IsRootNode() ? emitter : nullptr;
}

void SelectionRollup::Selected() {
    if (flags & SELROLL_REDRAW) {
        Interface *ip = GetCOREInterface();
        ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL);
    }
}

// Does nothing without a selection, for SELROLE_NONE or when no target is found, so PageProc can
// pass on the role of every click unchecked.
void SelectionRollup::Clicked(SelectionRole role) {
    INode *selected = FirstSelected();
    if (!selected)
        return;
    INode *target = nullptr;
    if (role == SELROLE_PREV || role == SELROLE_NEXT) {
        target = role == SELROLE_PREV ? GetPrevNode(selected, cid) : GetNextNode(selected, cid);
        // The only node of its class steps to itself; selecting it again would cause a needless
        // redraw.
        if (target == selected)
            target = nullptr;
    } else if (role == SELROLE_EMITTER) {
        target = GetEmitterNode(selected);
    }
    if (!target)
        return;
    // The 1 clears the old selection first, so the target ends up as the only selected node.
    GetCOREInterface()->SelectNode(target, 1);
    Selected();
}

void SelectionRollup::OpenPickList(int mode) {
    // DialogBoxParamA returns only when the list is closed, so args outlives its use.
    PickArgs args = {this, mode};
    DialogBoxParamA(GetVantorInstance(), MAKEINTRESOURCEA(IDD_SELECTION_PICK), page, PickProc, (LPARAM)&args);
}

INT_PTR CALLBACK SelectionRollup::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null before WM_INITDIALOG and after WM_DESTROY; commands outside that span are ignored.
    SelectionRollup *self = reinterpret_cast<SelectionRollup *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
            return TRUE;
        case WM_DESTROY:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            // The handle is compared first so that the end of another window does not clear the
            // current page.
            if (page == hwnd)
                page = nullptr;
            return FALSE;
        case WM_COMMAND: {
            if (!self)
                return FALSE;
            int id = LOWORD(wParam);
            SelectionRole role = RoleOf(self->flags, id);
            if (HIWORD(wParam) == BN_CLICKED) {
                self->Clicked(role);
            } else if (HIWORD(wParam) == BN_RIGHTCLICK && role != SELROLE_NONE) {
                // A lone button shows for exactly one of the three bits, so just one of the two
                // lists opens: nodes for Prev or Next, emitters for Emitter.
                if (id == IDC_SEL_ONLY) {
                    if (self->flags & (SELROLL_PREV | SELROLL_NEXT))
                        self->OpenPickList(0);
                    // The pick list may have ended the page.
                    self = reinterpret_cast<SelectionRollup *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
                    if (self && (self->flags & SELROLL_EMITTER))
                        self->OpenPickList(1);
                } else {
                    self->OpenPickList(role == SELROLE_EMITTER ? 1 : 0);
                }
            }
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK SelectionRollup::PickProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            const PickArgs *args = reinterpret_cast<const PickArgs *>(lParam);
            SelectionRollup *self = args->object;
            // Keeps the object and not args, because later messages need only the object.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)self);
            CenterWindow(hwnd, page);
            HWND list = GetDlgItem(hwnd, IDC_SEL_PICKLIST);
            INode *selected = FirstSelected();
            INode *selectedEmitter = args->mode == 1 ? self->GetEmitterNode(selected) : nullptr;
            int current = -1;
            // Drawing is off while the list fills, so a large scene does not repaint it for every
            // name.
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
            ScanTree scan;
            scan.ScanByClassID(GetCOREInterface()->GetRootNode(), self->cid);
            for (int i = 0; i < scan.Count(); ++i) {
                INode *node = scan[i];
                INode *shown = args->mode == 0 ? node : self->GetEmitterNode(node);
                if (!shown)
                    continue;
                int at = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)shown->GetName());
                // The first match is kept: several nodes may share an emitter, which is then
                // listed once for each of them. If the selected node has no emitter nothing
                // matches, since shown is not null here.
                if (current < 0 && selected && (args->mode == 0 ? node == selected : shown == selectedEmitter))
                    current = at;
            }
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            // LB_SETCURSEL sends no LBN_SELCHANGE, so marking the current entry does not count as
            // a pick and close the list.
            if (current >= 0)
                SendMessageA(list, LB_SETCURSEL, current, 0);
            return TRUE;
        }
        case WM_COMMAND: {
            // Escape reaches a dialog as a command. The high bit of GetKeyState tells that the key
            // is down, and the list closes with the selection unchanged.
            if (GetKeyState(VK_ESCAPE) & 0x8000) {
                EndDialog(hwnd, 0);
                return TRUE;
            }
            SelectionRollup *self = reinterpret_cast<SelectionRollup *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            // Changing the list's selection is already the choice; there is no separate
            // confirmation.
            if (LOWORD(wParam) == IDC_SEL_PICKLIST && HIWORD(wParam) == LBN_SELCHANGE && self) {
                HWND list = GetDlgItem(hwnd, IDC_SEL_PICKLIST);
                int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
                int length = at >= 0 ? (int)SendMessageA(list, LB_GETTEXTLEN, at, 0) : -1;
                if (length >= 0) {
                    // Without memory for the name, nothing is picked.
                    std::unique_ptr<char[]> name(new (std::nothrow) char[size_t(length) + 1]);
                    if (name)
                        SendMessageA(list, LB_GETTEXT, at, (LPARAM)name.get());
                    Interface *ip = GetCOREInterface();
                    INode *node = name ? ip->GetINodeByName(name.get()) : nullptr;
                    // Picking the node that is already selected closes the list without selecting
                    // or redrawing.
                    if (node && node != FirstSelected() && !node->IsRootNode()) {
                        ip->SelectNode(node, 1);
                        self->Selected();
                    }
                }
                EndDialog(hwnd, 1);
            }
            return TRUE;
        }
        case WM_DESTROY:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            return FALSE;
    }
    return FALSE;
}
