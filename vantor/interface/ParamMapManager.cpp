// Parameter maps and their manager: creation on rollup pages, dialogs and
// hooked dialogs, the dialog procedure shared by every map, and the keeping in
// step of every map of one parameter array.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/imtlparams.h"
#include "host/interface.h"
#include "host/notify.h"
#include "host/render.h"
#include "host/rollup.h"
#include "resources/vantor/resource.h"
#include "vantor/core/CopyText.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/BitmapPairs.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/Parammap.h"

// Hooks into the host: the time-change callback and the reset notification.
class ParamMapManager::Hooks : public TimeChangeCallback {
public:
    explicit Hooks(ParamMapManager *m) : mgr(m) {}
    // The manager's setTime stores the new time and passes it to every listed map, so a map needs
    // no callback of its own.
    void TimeChanged(TimeValue t) override { mgr->setTime(t); }
    // The notification carries the manager as its parameter. The animate state goes back to 0
    // before the host resets, which repaints the key brackets of open maps.
    static void Reset(void *param, NotifyInfo *) { static_cast<ParamMapManager *>(param)->setAnimState(0); }
    ParamMapManager *mgr;
};

ParamMapManager::ParamMapManager() {
    ip = GetCOREInterface();
    time = ip ? ip->GetTime() : 0;
    hooks = new Hooks(this);
    if (ip)
        ip->RegisterTimeChangeCallback(hooks);
    // The same function, parameter and code must be given again in the destructor, as the host
    // finds the registration by them.
    RegisterNotification(&Hooks::Reset, this, NOTIFY_SYSTEM_PRE_RESET);
}

ParamMapManager::~ParamMapManager() {
    if (ip)
        ip->UnRegisterTimeChangeCallback(hooks);
    UnRegisterNotification(&Hooks::Reset, this, NOTIFY_SYSTEM_PRE_RESET);
    // DestroyParamMap takes one map out of the first mapping, and leaveMapping deletes that
    // mapping along with its last map. So head moves on by itself, and only a mapping that is
    // already empty is unlinked by hand here.
    while (head) {
        mappingNode *e = head;
        if (e->head)
            DestroyParamMap(e->head->map);
        else {
            head = e->next;
            if (head)
                head->prev = nullptr;
            else
                tail = nullptr;
            delete e;
        }
    }
    if (images)
        ImageList_Destroy(images);
    delete hooks;
}

ParamMapManager *GetParamMapManager() {
    // Built on the first call, which registers the host callbacks. Later calls return the same
    // object.
    static ParamMapManager manager;
    return &manager;
}

// Visits maps array by array, and within an array in the order they joined. The links are read
// after f returns, so f must leave the current map and its mapping in the lists.
template <class F>
void ParamMapManager::eachMap(F f) {
    for (mappingNode *e = head; e; e = e->next)
        for (mapNode *n = e->head; n; n = n->next)
            f(n->map);
}

// The array ends at the first row whose item is null, and that row is not counted: items a, b,
// null give 2. A null array gives 0.
int ParamMapManager::CountRows(ParamItemDesc *rows) {
    int n = 0;
    if (rows)
        while (rows[n].item)
            n++;
    return n;
}

// Runs at each map creation but builds the list once. If the list could not be made, images stays
// null and the next map tries again.
void ParamMapManager::makeImages() {
    if (images)
        return;
    images = ImageList_Create(15, 14, ILC_COLOR24 | ILC_MASK, 4, 0);
    if (!images)
        return;
    // Images 0 to 3: private, shared, private disabled, shared disabled.
    static const int pairs[4][2] = {{IDB_PIN_PRIVATE, IDB_PIN_PRIVATE_MASK},
                                    {IDB_PIN_SHARED, IDB_PIN_SHARED_MASK},
                                    {IDB_PIN_PRIVATE_GREY, IDB_PIN_PRIVATE_GREY_MASK},
                                    {IDB_PIN_SHARED_GREY, IDB_PIN_SHARED_GREY_MASK}};
    AddBitmapPairs(images, GetVantorInstance(), pairs);
}

// A null pb is a key like any other: all maps without an array share one mapping.
mappingNode *ParamMapManager::getMapping(IParamArray *pb) {
    for (mappingNode *e = head; e; e = e->next)
        if (e->pblock == pb)
            return e;
    return nullptr;
}

// Appends n to the mapping of pb, making that mapping at the end of the list if there is none. It
// does not take n out of an earlier mapping, so a listed node must go through leaveMapping first.
// On 0 nothing has been linked and n is as it was.
int ParamMapManager::setMapping(mapNode *n, IParamArray *pb) {
    mappingNode *e = getMapping(pb);
    if (!e) {
        e = new (std::nothrow) mappingNode;
        if (!e)
            return 0;
        e->pblock = pb;
        e->prev = tail;
        if (tail)
            tail->next = e;
        else
            head = e;
        tail = e;
    }
    n->prev = e->tail;
    n->next = nullptr;
    if (e->tail)
        e->tail->next = n;
    else
        e->head = n;
    e->tail = n;
    n->map->mapping = e;
    return 1;
}

// Unlinks the node without freeing it, so that setIPBlock can list it again under another array. A
// map that has no mapping is left alone.
void ParamMapManager::leaveMapping(mapNode *n) {
    mappingNode *e = n->map->mapping;
    if (!e)
        return;
    if (n->prev)
        n->prev->next = n->next;
    else
        e->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        e->tail = n->prev;
    n->prev = n->next = nullptr;
    n->map->mapping = nullptr;
    // The last map takes its mapping with it, so a listed mapping always has a map to show for its
    // array. A pointer to the mapping must not be used after this.
    if (!e->head) {
        if (e->prev)
            e->prev->next = e->next;
        else
            head = e->next;
        if (e->next)
            e->next->prev = e->prev;
        else
            tail = e->prev;
        delete e;
    }
}

namespace {

// The pages of a host object (command panel, material editor, render panel),
// made for one map. The command panel and the material editor keep track of
// free dialogs; the render panel does not.
void RegisterWith(Interface *ip, HWND dlg) {
    ip->RegisterDlgWnd(dlg);
}
void RegisterWith(IMtlParams *ip, HWND dlg) {
    ip->RegisterDlgWnd(dlg);
}
void RegisterWith(IRendParams *, HWND) {}
void UnRegisterWith(Interface *ip, HWND dlg) {
    ip->UnRegisterDlgWnd(dlg);
}
void UnRegisterWith(IMtlParams *ip, HWND dlg) {
    ip->UnRegisterDlgWnd(dlg);
}
void UnRegisterWith(IRendParams *, HWND) {}

// Adapts one kind of host object to PageHost. The host itself is only borrowed. The private
// destructor leaves DeleteThis as the way to free an adapter, so it must be made with new.
template <class Host>
class HostPages final : public PageHost {
public:
    explicit HostPages(Host *ip) : ip(ip) {}
    HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param,
                       DWORD flags) override {
        return ip->AddRollupPage(hInst, dlgTemplate, dlgProc, title, param, flags);
    }
    void DeleteRollupPage(HWND page) override { ip->DeleteRollupPage(page); }
    void RegisterDialog(HWND dlg) override { RegisterWith(ip, dlg); }
    void UnRegisterDialog(HWND dlg) override { UnRegisterWith(ip, dlg); }
    void DeleteThis() override { delete this; }

private:
    ~HostPages() = default;
    Host *ip;
};

// A map on the pages of host object ip (none when null); null when the pages
// cannot be made.
template <class Host, class... Rest>
ParamMap *CreateOn(ParamItemDesc *rows, int count, IParamArray *pb, Host *ip, Rest... rest) {
    // CreateParamMap takes over the adapter: it frees it when it returns null, and otherwise the
    // map holds it until DestroyParamMap. A null ip is no failure, it gives a map without page
    // host.
    PageHost *pages = nullptr;
    if (ip && !(pages = new (std::nothrow) HostPages<Host>(ip)))
        return nullptr;
    // The remaining arguments choose the overload: a template with title and window type makes a
    // window, an HWND hooks an existing dialog.
    return GetParamMapManager()->CreateParamMap(rows, count, pb, pages, rest...);
}

// One pair of procedures serves all maps. The flags of the same names in each map decide whether
// that map calls them.
ParamMapManager::PreviewProc previewRender = nullptr;
ParamMapManager::PreviewProc previewPost = nullptr;

}  // namespace

void ParamMapManager::SetPreviewProcs(PreviewProc render, PreviewProc post) {
    previewRender = render;
    previewPost = post;
}

// A procedure is called only when the map asks for it and one has been set.
void ParamMapManager::tellPreview(ParamMap *m, int code) {
    if (!m)
        return;
    if (m->previewRender && previewRender)
        previewRender(m, code);
    if (m->previewPost && previewPost)
        previewPost(m, code);
}

ParamMap *ParamMapManager::CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, PageHost *host,
                                          HINSTANCE hInst, const char *dlgTemplate, const char *title, int windowType,
                                          ULONG rollupFlags, USHORT kind, int pid, int index, int bit) {
    // Every early return below frees host too, because the caller has already given it up.
    if (kind == 0) {
        if (host)
            host->DeleteThis();
        return nullptr;
    }
    // A negative count asks for the rows to be counted up to the null item. Null rows give an
    // empty map, whatever count says.
    if (count < 0)
        count = CountRows(rows);
    if (!rows)
        count = 0;
    makeImages();
    ParamMap *m = new (std::nothrow) ParamMap;
    mapNode *n = m ? new (std::nothrow) mapNode : nullptr;
    // Each allocation depends on the one before, so a non-null link proves that all three
    // succeeded. On failure n and m may be null, which delete accepts.
    PMWindowLink *link = n ? new (std::nothrow) PMWindowLink : nullptr;
    if (!link) {
        delete n;
        delete m;
        if (host)
            host->DeleteThis();
        return nullptr;
    }
    n->map = m;
    m->node = n;
    m->link = link;
    link->map = m;
    // The map is listed before its window exists, because DlgProc finds maps by searching the
    // lists while messages arrive during creation.
    if (!setMapping(n, pb)) {
        delete link;
        delete n;
        delete m;
        if (host)
            host->DeleteThis();
        return nullptr;
    }
    if (count > 0) {
        // The map works on its own clones, so the caller's rows need not outlive this call.
        m->rows = new (std::nothrow) ParamItemDesc *[count];
        if (m->rows) {
            for (int i = 0; i < count; i++)
                m->rows[i] = rows[i].Clone();
            // A row that could not be copied ends the map's rows.
            int kept = 0;
            // With five rows and a failed clone at index 2, kept ends at 2, rows 2 to 4 are
            // deleted and count becomes 2. The code that walks rows up to count can therefore use
            // each row and its item without a null test.
            while (kept < count && m->rows[kept] && m->rows[kept]->item)
                kept++;
            for (int i = kept; i < count; i++)
                delete m->rows[i];
            m->count = kept;
        }
    }
    m->hInst = hInst;
    m->windowType = windowType;
    m->pageHost = host;
    m->kind = kind;
    m->statePid = pid, m->stateIndex = index, m->stateBit = bit;
    // While this is set, remap() does not write the page's open state back, so a half-made page
    // cannot overwrite the stored bit.
    m->initialising = 1;
    // A page whose open state is kept in a flags bit starts as the bit says,
    // unless the caller chose its state.
    if (rollupFlags == 0 && pid >= 0 && index >= 0 && bit >= 0 && pb) {
        // Only a ParameterBlock has flag bits; with another kind of array the page keeps
        // rollupFlags at 0. A clear bit gives a closed page, a set bit leaves the flags as they
        // are.
        ParameterBlock *block = dynamic_cast<ParameterBlock *>(pb);
        if (block && !block->GetFlag(pid, index, time, bit))
            rollupFlags = APPENDROLL_CLOSED;
    }
    // The map travels as the creation parameter and comes back as lParam of WM_INITDIALOG, where
    // DlgProc ties it to the window.
    LPARAM self = reinterpret_cast<LPARAM>(m);
    if (windowType == PMW_ROLLUP && host) {
        m->hWnd = host->AddRollupPage(hInst, dlgTemplate, ParamMap::DlgProc, title, self, rollupFlags);
    } else if (windowType == PMW_DIALOG) {
        HWND owner = ip ? ip->GetMAXHWnd() : nullptr;
        m->hWnd = CreateDialogParamA(hInst, dlgTemplate, owner, ParamMap::DlgProc, self);
        if (m->hWnd && host)
            host->RegisterDialog(m->hWnd);
    }
    m->initialising = 0;
    // Done once the window is there, so that the key brackets can be drawn along with the new
    // time.
    m->setTime(time);
    // Without an array the items have nothing to edit, so they start inactive. setIPBlock
    // activates them when an array comes.
    if (!pb)
        m->activate(0);
    m->map();
    return m;
}

ParamMap *ParamMapManager::CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, PageHost *host,
                                          HINSTANCE hInst, HWND hDlg, USHORT kind) {
    // The host is freed here as in the other overload, so ownership passes to this function on all
    // paths.
    if (kind == 0 || !hDlg) {
        if (host)
            host->DeleteThis();
        return nullptr;
    }
    // Made without a window first, then hooked onto the dialog.
    ParamMap *m = CreateParamMap(rows, count, pb, host, hInst, nullptr, nullptr, 0, 0, kind);
    if (!m)
        return nullptr;
    m->windowType = PMW_HOOK;
    m->hWnd = hDlg;
    // The old procedure must be read before it is replaced: chain passes messages on to it and
    // DestroyParamMap puts it back. If another map was hooked earlier, the value read is
    // ParamMap::DlgProc itself.
    m->prevProc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    SetWindowLongPtrA(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(ParamMap::DlgProc));
    m->initialising = 1;
    // The dialog already exists, so the message is sent by hand to link the map's record to the
    // window and set up the items.
    ParamMap::DlgProc(hDlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(m));
    if (host)
        host->RegisterDialog(hDlg);
    m->initialising = 0;
    m->setTime(time);
    if (!pb)
        m->activate(0);
    m->map();
    return m;
}

// The pointer is only compared with the listed maps, so null or a map already destroyed is
// ignored. The window goes first, while the map is still listed, because its closing messages
// reach the items through the lists.
void ParamMapManager::DestroyParamMap(ParamMap *m) {
    if (!m || !checkPMPointer(m))
        return;
    if (m->hWnd) {
        HWND w = m->hWnd;
        if (m->windowType == PMW_ROLLUP) {
            if (m->pageHost)
                m->pageHost->DeleteRollupPage(w);
        } else {
            if (m->pageHost)
                m->pageHost->UnRegisterDialog(w);
            if (m->windowType == PMW_HOOK) {
                // Hooked maps form a chain on one window. The window value holds the record of the
                // latest map, prevUser leads to what was there before it, and outer leads to the
                // map hooked after it. This map may stand anywhere in that chain.
                PMWindowLink *rec = m->link;
                LONG_PTR current = GetWindowLongPtrA(w, GWLP_USERDATA);
                // The maps hooked before and after this one, if their records
                // still belong to listed maps.
                ParamMap *prevMap = mapOfRecord(reinterpret_cast<PMWindowLink *>(rec->prevUser));
                ParamMap *outerMap = mapOfRecord(rec->outer);
                // With A, B and C hooked in that order, destroying B gives C the prevUser and
                // prevProc of B, and A gets C as its outer. The window's procedure stays, as C
                // still needs it. Only when the latest map goes is the window's procedure set
                // back.
                if (outerMap) {
                    outerMap->link->prevUser = rec->prevUser;
                    outerMap->prevProc = m->prevProc;
                } else {
                    SetWindowLongPtrA(w, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(m->prevProc));
                }
                if (prevMap)
                    prevMap->link->outer = outerMap ? outerMap->link : nullptr;
                // With no previous procedure chain returns at once, so the WM_DESTROY sent below
                // ends this map alone and not the dialog or the maps hooked earlier.
                m->prevProc = nullptr;
                // DlgProc finds the map through the window value, so this record is put there for
                // the one call. Afterwards the window gets prevUser if this map was the latest, or
                // else the record that was there before.
                SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
                ParamMap::DlgProc(w, WM_DESTROY, 0, 0);
                SetWindowLongPtrA(w, GWLP_USERDATA,
                                  current == reinterpret_cast<LONG_PTR>(rec) ? rec->prevUser : current);
            } else {
                DestroyWindow(w);
            }
        }
        m->hWnd = nullptr;
    }
    // From here on the map is unlisted, and messages that still carry its record find no map.
    leaveMapping(m->node);
    delete m->node;
    // getParamMap reads the cached map's window before it checks the lists, so the cache must not
    // keep a freed map.
    if (cache == m)
        cache = nullptr;
    if (m->userDlg)
        m->userDlg->DeleteThis();
    m->userDlg = nullptr;
    // The items let go of the user dialog, which has just been released, and of their value
    // procedures before their rows are deleted.
    for (int i = 0; i < m->count; i++) {
        ParamMapItem *it = m->rows[i]->item;
        it->setUserDlg(nullptr);
        it->setRedraw(0);
        it->unsetValItemProc();
    }
    delete m->link;
    std::free(m->helpFile);
    for (int i = 0; i < m->count; i++)
        delete m->rows[i];
    delete[] m->rows;
    // The page host is needed for closing the window above, so it is released near the end.
    if (m->pageHost)
        m->pageHost->DeleteThis();
    delete m;
}

void ParamMapManager::RedrawViews(TimeValue t) {
    if (ip)
        ip->RedrawViews(t, REDRAW_NORMAL, nullptr);
}

// Setting the state it already has does nothing, which saves repainting every bracket.
void ParamMapManager::setAnimState(int state) {
    if (state == animState)
        return;
    animState = state;
    eachMap([&](ParamMap *m) { m->setAnimState(state); });
}

void ParamMapManager::setTime(TimeValue t) {
    // Stored before the maps are told, since their user procedures are called with getTime, which
    // reads this value.
    time = t;
    eachMap([&](ParamMap *m) { m->setTime(t); });
}

void ParamMapManager::enable(IParamArray *pb, int pid) {
    if (mappingNode *e = getMapping(pb))
        for (mapNode *n = e->head; n; n = n->next)
            for (int i = 0; i < n->map->count; i++)
                if (n->map->getItem(i)->getPID() == pid)
                    n->map->getItem(i)->enable();
}

// Reaches further than enable: maps without an array are disabled too, whichever pb is given. Maps
// of other arrays are skipped.
void ParamMapManager::disable(IParamArray *pb, int pid) {
    for (mappingNode *e = head; e; e = e->next) {
        if (e->pblock != pb && e->pblock)
            continue;
        for (mapNode *n = e->head; n; n = n->next)
            for (int i = 0; i < n->map->count; i++)
                if (n->map->getItem(i)->getPID() == pid)
                    n->map->getItem(i)->disable();
    }
}

void ParamMapManager::activate(IParamArray *pb, int pid, int on) {
    if (mappingNode *e = getMapping(pb))
        for (mapNode *n = e->head; n; n = n->next)
            for (int i = 0; i < n->map->count; i++)
                if (n->map->getItem(i)->getPID() == pid)
                    n->map->getItem(i)->activate(on);
}

// Tells whether a label shared by several parameters may be greyed. One other parameter with the
// same staticId that is active and enabled, in a map of any array, is enough for 0.
int ParamMapManager::canStaticDisable(int pid, int staticId) {
    int ok = 1;
    eachMap([&](ParamMap *m) {
        for (int i = 0; i < m->count; i++) {
            ParamMapItem *it = m->getItem(i);
            if (it->getPID() != pid && it->getStaticId() == staticId && it->isActive() && it->isEnabled())
                ok = 0;
        }
    });
    return ok;
}

// A request on the map's own window is passed on with control 0, one on a direct child with that
// child's ID. Deeper children match no map and give 0.
int ParamMapManager::helpRequest(HWND w) {
    for (mappingNode *e = head; e; e = e->next)
        for (mapNode *n = e->head; n; n = n->next) {
            ParamMap *m = n->map;
            if (!m->hWnd)
                continue;
            if (m->hWnd == w)
                return m->helpRequest(0);
            if (GetParent(w) == m->hWnd)
                return m->helpRequest(int(GetWindowLongPtrA(w, GWLP_ID)));
        }
    return 0;
}

// rec is compared and never followed, so any value found in a window may be passed in. The result
// is null unless it is the record of a listed map.
ParamMap *ParamMapManager::mapOfRecord(PMWindowLink *rec) {
    ParamMap *found = nullptr;
    if (rec)
        eachMap([&](ParamMap *o) {
            if (o->link == rec)
                found = o;
        });
    return found;
}

int ParamMapManager::checkPMPointer(ParamMap *m) {
    int found = 0;
    eachMap([&](ParamMap *o) { found |= o == m; });
    return found;
}

// Brings the other maps of the same array up to date after m was edited. m itself is left out, as
// it already shows the change.
void ParamMapManager::notifyRemap(ParamMap *m) {
    if (!m || !m->mapping)
        return;
    for (mapNode *n = m->mapping->head; n; n = n->next) {
        if (n->map == m)
            continue;
        for (int i = 0; i < n->map->count; i++)
            n->map->getItem(i)->map();
        n->map->tellValue(PMC_MAPPED);
    }
}

// Only maps that show pid are refreshed and told, the others see nothing.
void ParamMapManager::notifyRemap(ParamMap *m, int pid) {
    if (!m || !m->mapping)
        return;
    for (mapNode *n = m->mapping->head; n; n = n->next) {
        if (n->map == m)
            continue;
        if (ParamMapItem *it = n->map->findItem(pid)) {
            it->map();
            n->map->tellValue(PMC_MAPPED);
        }
    }
}

// For changes that came from no map: every map of the array is refreshed, with none left out.
void ParamMapManager::notifyRemap(IParamArray *pb, int pid) {
    if (mappingNode *e = getMapping(pb))
        for (mapNode *n = e->head; n; n = n->next)
            if (ParamMapItem *it = n->map->findItem(pid)) {
                it->map();
                n->map->tellValue(PMC_MAPPED);
            }
}

void ParamMapManager::notifyRemap(IParamArray *pb) {
    if (mappingNode *e = getMapping(pb))
        for (mapNode *n = e->head; n; n = n->next) {
            for (int i = 0; i < n->map->count; i++)
                n->map->getItem(i)->map();
            n->map->tellValue(PMC_MAPPED);
        }
}

// Asks the last answer first. DestroyParamMap clears the cache, so its window can be read here.
// When several maps are hooked on one dialog, the search returns the first in list order.
ParamMap *ParamMapManager::getParamMap(HWND w) {
    if (cache && cache->hWnd == w && checkPMPointer(cache))
        return cache;
    ParamMap *found = nullptr;
    eachMap([&](ParamMap *m) {
        if (!found && w && m->hWnd == w)
            found = m;
    });
    if (found)
        cache = found;
    return found;
}

// The map.

TimeValue ParamMap::getTime() {
    return GetParamMapManager()->getTime();
}

ParamMapItem *ParamMap::findItem(int pid) {
    for (int i = 0; i < count; i++)
        if (rows[i]->item->getPID() == pid)
            return rows[i]->item;
    return nullptr;
}

// Both receivers are called, even if the first already wants a redraw. An answer of 2 means that
// the views need redrawing, which is left to the caller: one message then causes one redraw at
// most.
int ParamMap::tellUser(UINT msg, WPARAM wParam, LPARAM lParam) {
    int redraw = 0;
    if (userDlgProc && userDlgProc(getTime(), this, hWnd, msg, wParam, lParam) == 2)
        redraw = 1;
    if (userDlg && userDlg->DlgProc(getTime(), this, hWnd, msg, wParam, lParam) == 2)
        redraw = 1;
    return redraw;
}

void ParamMap::tellValue(int code) {
    if (userValProc)
        userValProc(this, code);
    ParamMapManager::tellPreview(this, code);
}

// The window usually exists by now, so the procedure gets its WM_INITDIALOG here instead of
// waiting for one. Its answer is not used.
void ParamMap::setUserDlgProc(ParamMapUserDlgProc p) {
    userDlgProc = p;
    if (p)
        p(getTime(), this, hWnd, WM_INITDIALOG, 0, 0);
}

void ParamMap::unsetUserDlgProc() {
    // The procedure gets WM_DESTROY as its last message, so that it can undo what it did on
    // WM_INITDIALOG.
    if (userDlgProc)
        userDlgProc(getTime(), this, hWnd, WM_DESTROY, 0, 0);
    userDlgProc = nullptr;
}

// The map takes the object over. An answer of 0 to WM_INITDIALOG means that it declines, and it is
// released at once; 2 keeps it and redraws the views. The items get whatever is left, which may be
// null.
void ParamMap::setUserDlgClass(ParamMapUserDlg *dlg) {
    userDlg = dlg;
    if (dlg) {
        BOOL answer = dlg->DlgProc(getTime(), this, hWnd, WM_INITDIALOG, 0, 0);
        if (answer == 0) {
            dlg->DeleteThis();
            userDlg = nullptr;
        } else if (answer == 2) {
            GetParamMapManager()->RedrawViews(getTime());
        }
    }
    for (int i = 0; i < count; i++)
        rows[i]->item->setUserDlg(userDlg);
}

void ParamMap::unsetUserDlgClass() {
    if (userDlg) {
        if (userDlg->DlgProc(getTime(), this, hWnd, WM_DESTROY, 0, 0) == 2)
            GetParamMapManager()->RedrawViews(getTime());
        userDlg->DeleteThis();
        userDlg = nullptr;
    }
    for (int i = 0; i < count; i++)
        rows[i]->item->setUserDlg(nullptr);
}

void ParamMap::setUserValProc(ParamMapUserValProc p) {
    userValProc = p;
    if (p)
        p(this, PMC_MAPPED);
}

void ParamMap::setValItemProc(int pid, ParamMapValItemProc p) {
    if (ParamMapItem *it = findItem(pid))
        it->setValItemProc(p);
}

void ParamMap::unsetValItemProc(int pid) {
    if (ParamMapItem *it = findItem(pid))
        it->unsetValItemProc();
}

void ParamMap::setHelpFile(const char *file) {
    // The map owns its copy of the name, so the caller's text may go away after the call.
    std::free(helpFile);
    helpFile = CopyText(file);
}

static void drawFrame(HDC dc, ParamMapItem *it, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    it->paintFrame(dc);
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A COLORREF holds blue, green, red from high to low, so 0x0000FF is red and 0x00FFFF is yellow. A
// key at the current time gives red in either state. Without a key the bracket is yellow while
// animating and has the menu colour otherwise.
static COLORREF bracketColour(int key, int animState) {
    if (key == 1)
        return 0x0000FF;
    return animState ? 0x00FFFF : GetSysColor(COLOR_MENU);
}

void ParamMap::setTime(TimeValue t) {
    for (int i = 0; i < count; i++) {
        ParamMapItem *it = rows[i]->item;
        it->setTime(t);
        // Key state -1 means not animatable and gets no bracket below; 0 is animatable without a
        // key at t, 1 is with a key. The states are set even when there is no window to draw on.
        it->setKeyState(-1);
        if (it->isAnimatable())
            it->setKeyState(it->isKeyAtTime(t) ? 1 : 0);
    }
    if (hWnd) {
        HDC dc = GetDC(hWnd);
        int anim = GetParamMapManager()->getAnimState();
        for (int i = 0; i < count; i++) {
            ParamMapItem *it = rows[i]->item;
            if (it->getKeyState() >= 0)
                drawFrame(dc, it, bracketColour(it->getKeyState(), anim));
        }
        ReleaseDC(hWnd, dc);
    }
    tellUser(PMC_TIME_SET, 0, 0);
    tellValue(PMC_TIME_SET);
}

// Draws with the state passed in and asks each item again for its key, so it also serves WM_PAINT,
// where no state has changed.
void ParamMap::setAnimState(int state) {
    if (!hWnd)
        return;
    HDC dc = GetDC(hWnd);
    TimeValue t = getTime();
    for (int i = 0; i < count; i++) {
        ParamMapItem *it = rows[i]->item;
        if (it->isAnimatable())
            drawFrame(dc, it, bracketColour(it->isKeyAtTime(t), state));
    }
    ReleaseDC(hWnd, dc);
}

// The open-state bit is read when the page is made; afterwards the page
// keeps the state the user gives it, whatever the bit says.
void ParamMap::map() {
    // A busy item is passed over, so its control is not overwritten from the array.
    for (int i = 0; i < count; i++)
        if (!rows[i]->item->isBusy())
            rows[i]->item->map();
    tellUser(PMC_MAPPED, 0, 0);
    tellValue(PMC_MAPPED);
}

void ParamMap::map(int pid) {
    for (int i = 0; i < count; i++) {
        ParamMapItem *it = rows[i]->item;
        if (it->getPID() != pid || it->isBusy())
            continue;
        // Only the first idle item with this pid is refreshed. If there is none, the user
        // procedures hear nothing.
        it->map();
        tellUser(PMC_MAPPED, 0, 0);
        tellValue(PMC_MAPPED);
        return;
    }
}

void ParamMap::storeOpenState() {
    if (statePid < 0 || stateIndex < 0 || stateBit < 0 || !hWnd)
        return;
    ParameterBlock *block = dynamic_cast<ParameterBlock *>(getIPBlock());
    if (!block)
        return;
    // Setting the value may lead back into remap(), which does not store again while initialising
    // is set. The old value is put back rather than 0, as the map may still be in creation.
    int was = initialising;
    initialising = 1;
    block->SetValue(statePid, stateIndex, getTime(), stateBit, IsRollupPanelOpen(hWnd) != FALSE);
    initialising = was;
}

// The way from the controls to the array: the open state and the items are written first, then the
// user procedures are told, and last the other maps of the array read the new values.
void ParamMap::remap() {
    if (!initialising)
        storeOpenState();
    for (int i = 0; i < count; i++)
        rows[i]->item->remap();
    tellUser(PMC_USER_CHANGE, 0, 0);
    tellValue(PMC_USER_CHANGE);
    GetParamMapManager()->notifyRemap(this);
}

void ParamMap::remap(int pid) {
    // When the parameter that holds the open state is itself written, the page's state is stored
    // first.
    if (pid == statePid)
        storeOpenState();
    if (ParamMapItem *it = findItem(pid)) {
        it->remap();
        tellUser(PMC_USER_CHANGE, 0, 0);
        tellValue(PMC_USER_CHANGE);
    }
    // The other maps are told even if this one has no item for pid.
    GetParamMapManager()->notifyRemap(this, pid);
}

void ParamMap::enable() {
    for (int i = 0; i < count; i++)
        rows[i]->item->enable();
}
void ParamMap::disable() {
    for (int i = 0; i < count; i++)
        rows[i]->item->disable();
}
// Goes through the manager, so that every map of the same array follows, not just this one.
void ParamMap::enable(int pid) {
    GetParamMapManager()->enable(getIPBlock(), pid);
}
void ParamMap::disable(int pid) {
    GetParamMapManager()->disable(getIPBlock(), pid);
}
void ParamMap::activate(int on) {
    for (int i = 0; i < count; i++)
        rows[i]->item->activate(on);
}
void ParamMap::activate(int pid, int on) {
    GetParamMapManager()->activate(getIPBlock(), pid, on);
}

int ParamMap::isActive() {
    for (int i = 0; i < count; i++)
        if (rows[i]->item->isActive())
            return 1;
    return 0;
}

int ParamMap::isActive(int pid) {
    ParamMapItem *it = findItem(pid);
    return it ? it->isActive() : 0;
}

// Looks at this map alone and, unlike the manager's version, also counts items that are enabled
// but inactive.
int ParamMap::canStaticDisable(int pid, int staticId) {
    for (int i = 0; i < count; i++) {
        ParamMapItem *it = rows[i]->item;
        if (it->getPID() != pid && it->getStaticId() == staticId && it->isEnabled())
            return 0;
    }
    return 1;
}

void ParamMap::setRedraw(int on) {
    for (int i = 0; i < count; i++)
        rows[i]->item->setRedraw(on);
}
void ParamMap::setRedraw(int pid, int on) {
    if (ParamMapItem *it = findItem(pid))
        it->setRedraw(on);
}
void ParamMap::UpdateNames() {
    for (int i = 0; i < count; i++)
        rows[i]->item->UpdateName();
}
void ParamMap::UpdateName(int pid) {
    if (ParamMapItem *it = findItem(pid))
        it->UpdateName();
}

// Moves the map to another array, or to none when pb is null. The same array again is a success
// with no work done. A result of 0 means that no mapping could be made.
int ParamMap::setIPBlock(IParamArray *pb) {
    if (pb == getIPBlock())
        return 1;
    activate(pb ? 1 : 0);
    ParamMapManager *mgr = GetParamMapManager();
    // The node has one pair of links, so it must leave its old list before it joins the new one.
    // This may delete the old mapping if the map was its last.
    mgr->leaveMapping(node);
    int ok = mgr->setMapping(node, pb);
    // The items are attached again after the move and before map(), so that they read from the new
    // array.
    for (int i = 0; i < count; i++)
        rows[i]->item->setParamMap(this);
    if (pb)
        map();
    return ok;
}

typedef HWND(WINAPI *HtmlHelpProc)(HWND, LPCSTR, UINT, DWORD_PTR);

// The help viewer is loaded when first asked for.
static HtmlHelpProc htmlHelp() {
    static HtmlHelpProc proc = nullptr;
    static bool tried = false;
    // One attempt is made. After a failure proc stays null, and later requests do not load the
    // library again. It is never unloaded, since proc points into it.
    if (!tried) {
        tried = true;
        if (HMODULE lib = LoadLibraryA("hhctrl.ocx"))
            proc = reinterpret_cast<HtmlHelpProc>(reinterpret_cast<void *>(GetProcAddress(lib, "HtmlHelpA")));
    }
    return proc;
}

int ParamMap::helpRequest(int controlId) {
    if (helpFile)
        if (HtmlHelpProc help = htmlHelp())
            help(hWnd, helpFile, 0 /* display topic */, 0);
    // Both user receivers are asked even if the first one answers. The result is 1 if either did
    // or if a help file is set.
    int answered = 0;
    if (userDlgProc && userDlgProc(getTime(), this, hWnd, PMC_HELP, controlId, 0))
        answered = 1;
    if (userDlg && userDlg->DlgProc(getTime(), this, hWnd, PMC_HELP, controlId, 0))
        answered = 1;
    return answered || helpFile ? 1 : 0;
}

// The dialog procedure of every map.

INT_PTR ParamMap::chain(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!prevProc)
        return 0;
    PMWindowLink *rec = link;
    DLGPROC prev = prevProc;
    SetWindowLongPtrA(w, GWLP_USERDATA, rec->prevUser);
    INT_PTR answer = prev(w, msg, wParam, lParam);
    // The map may have been destroyed by the call: then its record is gone.
    ParamMapManager *mgr = GetParamMapManager();
    if (mgr->checkPMPointer(this)) {
        // Only the latest map writes its record back. An inner map leaves that to the outer one,
        // whose call is still running.
        if (!rec->outer)
            SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
    }
    return answer;
}

// handled tells DlgProc whether the message ends here. When it is false the message goes on to the
// user procedures and the hooked dialog.
INT_PTR ParamMap::dispatch(HWND w, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled) {
    handled = true;
    switch (msg) {
        case WM_COMMAND:
        case CC_SPINNER_BUTTONUP:
        case CC_COLOR_CHANGE:
        case WM_CUSTEDIT_ENTER:
            // The first item that takes the message ends the search. If none does, the message
            // goes on unhandled.
            for (int i = 0; i < count; i++)
                if (rows[i]->item->proc(w, msg, wParam, lParam)) {
                    // The item's action may have destroyed this map. Returning as handled keeps
                    // DlgProc from touching it again.
                    if (!GetParamMapManager()->checkPMPointer(this))
                        return 1;
                    // The value procedure and the user procedures can each ask for a redraw with
                    // 2, and together they cause a single one.
                    int redraw = 0;
                    if (userValProc && userValProc(this, PMC_USER_CHANGE) == 2)
                        redraw = 1;
                    redraw |= tellUser(msg, wParam, lParam);
                    if (redraw)
                        GetParamMapManager()->RedrawViews(getTime());
                    ParamMapManager::tellPreview(this, PMC_USER_CHANGE);
                    return 1;
                }
            break;
        // While a spinner is being dragged the value procedure and the preview are not called;
        // they follow on CC_SPINNER_BUTTONUP above.
        case CC_SPINNER_CHANGE:
        case CC_SPINNER_BUTTONDOWN:
            for (int i = 0; i < count; i++)
                if (rows[i]->item->proc(w, msg, wParam, lParam)) {
                    if (tellUser(msg, wParam, lParam))
                        GetParamMapManager()->RedrawViews(getTime());
                    return 1;
                }
            break;
        // Every item gets the message whatever the others answer, and it still goes on to the user
        // procedures.
        case WM_DESTROY:
            for (int i = 0; i < count; i++)
                rows[i]->item->proc(w, msg, wParam, lParam);
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair validates the window and lets its background be erased, so the brackets are
            // drawn after it, through a device context that setAnimState gets itself.
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            setAnimState(GetParamMapManager()->getAnimState());
            break;
        }
    }
    handled = false;
    return 0;
}

INT_PTR CALLBACK ParamMap::DlgProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        ParamMap *m = reinterpret_cast<ParamMap *>(lParam);
        if (!m)
            return 0;
        // The call that creates the window has not returned yet, so the map learns its window
        // here, before the items need it. A hooked map already has it.
        if (!m->hWnd)
            m->hWnd = w;
        PMWindowLink *rec = m->link;
        LONG_PTR current = GetWindowLongPtrA(w, GWLP_USERDATA);
        // The record goes in front of the window's value, once: a map
        // initialised again stays where it is in the chain.
        if (current != reinterpret_cast<LONG_PTR>(rec)) {
            // The old value is kept to be restored later. If it is the record of another listed
            // map, that map is now the inner one and gets this record as its outer.
            rec->prevUser = current;
            rec->outer = nullptr;
            ParamMap *inner = GetParamMapManager()->mapOfRecord(reinterpret_cast<PMWindowLink *>(current));
            if (inner && inner != m)
                inner->link->outer = rec;
            SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
        }
        // The first item that fails ends the set-up, and the items after it do not see the
        // message.
        for (int i = 0; i < m->count; i++)
            if (!m->rows[i]->item->proc(w, msg, wParam, lParam))
                return 0;
        if (m->userDlgProc)
            return m->userDlgProc(m->getTime(), m, w, msg, wParam, lParam);
        return 1;
    }
    // Only a listed map's record is trusted: a value of the dialog's owner, or
    // the record of a map destroyed meanwhile, is not one.
    ParamMap *m =
        GetParamMapManager()->mapOfRecord(reinterpret_cast<PMWindowLink *>(GetWindowLongPtrA(w, GWLP_USERDATA)));
    if (!m)
        return 0;
    bool handled;
    INT_PTR answer = m->dispatch(w, msg, wParam, lParam, handled);
    if (handled)
        return answer;
    // An item may have destroyed the map during dispatch even though the message was not handled.
    if (!GetParamMapManager()->checkPMPointer(m))
        return 0;
    if (m->tellUser(msg, wParam, lParam))
        GetParamMapManager()->RedrawViews(m->getTime());
    // Only a hooked dialog has an earlier procedure to go on to. For the map's own windows, 0
    // leaves the message to the system's default handling.
    if (m->windowType != PMW_HOOK)
        return 0;
    return m->chain(w, msg, wParam, lParam);
}

// Free functions.

ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst, const char *dlgTemplate,
                         const char *title, int windowType, ULONG rollupFlags) {
    // Uses the main interface as host. If that is null the map has no page host, and a rollup map
    // then gets no window.
    return CreateOn(rows, count, pb, GetCOREInterface(), hInst, dlgTemplate, title, windowType, rollupFlags, PMK_CORE);
}
ParamMap *CreateParamMap(ParamItemDesc *rows, IParamArray *pb, HINSTANCE hInst, const char *dlgTemplate,
                         const char *title, int windowType, ULONG rollupFlags) {
    return CreateParamMap(rows, ParamMapManager::CountRows(rows), pb, hInst, dlgTemplate, title, windowType,
                          rollupFlags);
}
ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst, const char *dlgTemplate,
                         const char *title, ULONG rollupFlags, int pid, int index, int bit) {
    // pid, index and bit name the flag that decides whether the page starts open. It is consulted
    // only when rollupFlags is 0.
    return CreateOn(rows, count, pb, GetCOREInterface(), hInst, dlgTemplate, title, PMW_ROLLUP, rollupFlags, PMK_CORE,
                    pid, index, bit);
}
ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst, HWND hDlg) {
    return CreateOn(rows, count, pb, GetCOREInterface(), hInst, hDlg, PMK_CORE);
}
ParamMap *CreateParamMap(ParamItemDesc *rows, IParamArray *pb, HINSTANCE hInst, HWND hDlg) {
    return CreateParamMap(rows, ParamMapManager::CountRows(rows), pb, hInst, hDlg);
}
ParamMap *CreateCPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, Interface *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateOn(rows, count, pb, ip, hInst, dlgTemplate, title, windowType, rollupFlags, PMK_CORE);
}
ParamMap *CreateCPParamMap(ParamItemDesc *rows, IParamArray *pb, Interface *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateCPParamMap(rows, ParamMapManager::CountRows(rows), pb, ip, hInst, dlgTemplate, title, windowType,
                            rollupFlags);
}
ParamMap *CreateCPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, Interface *ip, HINSTANCE hInst, HWND hDlg) {
    return CreateOn(rows, count, pb, ip, hInst, hDlg, PMK_CORE);
}
ParamMap *CreateRPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IRendParams *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    // This host keeps no list of dialogs, so registering one does nothing, but pages are added and
    // deleted through it as usual.
    return CreateOn(rows, count, pb, ip, hInst, dlgTemplate, title, windowType, rollupFlags, PMK_REND);
}
ParamMap *CreateRPParamMap(ParamItemDesc *rows, IParamArray *pb, IRendParams *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateRPParamMap(rows, ParamMapManager::CountRows(rows), pb, ip, hInst, dlgTemplate, title, windowType,
                            rollupFlags);
}
ParamMap *CreateMPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateOn(rows, count, pb, ip, hInst, dlgTemplate, title, windowType, rollupFlags, PMK_MTL);
}
ParamMap *CreateMPParamMap(ParamItemDesc *rows, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateMPParamMap(rows, ParamMapManager::CountRows(rows), pb, ip, hInst, dlgTemplate, title, windowType,
                            rollupFlags);
}
ParamMap *CreateMPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                           HWND hDlg) {
    return CreateOn(rows, count, pb, ip, hInst, hDlg, PMK_MTL);
}
// Also frees the map's page host and user dialog. Null or an unlisted map is ignored.
void DestroyParamMap(ParamMap *m) {
    GetParamMapManager()->DestroyParamMap(m);
}
