/*
 * Keeps a list of registered filter classes and two parallel instance sets, in which position i
 * belongs to filters[i]; a class the host could not instantiate keeps its place as a null entry,
 * which ForEach skips. Calls from the renderer and the scene preview, such as BeginPreview, change
 * the state flags and are passed on to one set under that set's lock. The flags tell
 * RegisterFilter how far to bring a newcomer up to date, and they decide when the preview set can
 * go. The track-view functions at the end use none of this state and work on the host's tree
 * alone.
 */
#include "vantor/interface/FilterManager.h"

#include <cstdio>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/log.h"
#include "host/ref.h"
#include "host/trackview.h"
#include "vantor/core/ParamBlock2.h"

namespace {

// Holds a critical section for as long as it lives.
class Locked {
public:
    // The member is a reference, so the critical section must outlive this object. Leaving it in
    // the destructor also covers early returns from a locked block, as in ExecutePreviewFilters.
    explicit Locked(CRITICAL_SECTION &cs) : cs(cs) { EnterCriticalSection(&cs); }
    ~Locked() { LeaveCriticalSection(&cs); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    CRITICAL_SECTION &cs;
};

// Calls f on every instance of a set, in position order; empty positions are skipped.
template <class F>
void ForEach(Tab<NewImageFilter *> &set, F f) {
    for (int i = 0; i < set.Count(); ++i)
        if (set[i])
            f(set[i]);
}

// Puts instance at position at of set, padding the set with empty positions up to it.
void InsertAt(Tab<NewImageFilter *> &set, int at, NewImageFilter *instance) {
    // A shorter set is lengthened first so that the index still matches the filter's: with one
    // entry and at 3, the count becomes 3 and the instance lands at index 3.
    if (set.Count() < at)
        set.SetCount(at);
    set.Insert(at, 1, &instance);
}

// Deletes the instance at position i, closing the gap; a position the set does not have is skipped.
void DeleteAt(Tab<NewImageFilter *> &set, int i) {
    if (i >= set.Count())
        return;
    delete set[i];
    set.Delete(i, 1);
}

// Entries may be null, which delete ignores. ZeroCount then drops the pointers, so that no later
// pass meets a deleted instance.
void DeleteAll(Tab<NewImageFilter *> &set) {
    for (int i = 0; i < set.Count(); ++i)
        delete set[i];
    set.ZeroCount();
}

const char kErrorCaption[] = "Error";

}  // namespace

FilterParameterManager::FilterParameterManager() {
    InitializeCriticalSection(&renderLock);
    InitializeCriticalSection(&previewLock);
}

// DestroyRenderSet and DestroyPreviewSet enter the critical sections, so these are deleted after
// both calls.
FilterParameterManager::~FilterParameterManager() {
    if (renderSetMade)
        DestroyRenderSet();
    if (previewSetMade)
        DestroyPreviewSet();
    DeleteCriticalSection(&renderLock);
    DeleteCriticalSection(&previewLock);
}

NewImageFilter *FilterParameterManager::CreateFilter(int index) {
    if (index < 0 || index >= filters.Count())
        return nullptr;
    // The cast is not checked at run time: a registered class must create objects whose address is
    // that of a NewImageFilter. The caller owns the result.
    return static_cast<NewImageFilter *>(CreateInstance(IMAGE_FILTER_CLASS_ID, filters[index]));
}

// The class is appended, so existing positions stay as they are. With two filters registered, a
// third gets n = 2, and its instance goes to index 2 of a set that is made, even when it is null.
int FilterParameterManager::RegisterFilter(Class_ID cid) {
    for (int i = 0; i < filters.Count(); ++i)
        if (filters[i] == cid)
            return 0;
    int n = filters.Append(1, &cid);
    if (renderSetMade) {
        Locked lock(renderLock);
        NewImageFilter *instance = CreateFilter(n);
        InsertAt(renderSet, n, instance);
        // A render is already under way, so the newcomer gets the bitmap and the begin call it
        // missed. The time and flag of the original call are not stored, so it hears 0 for both.
        if (renderRunning && instance) {
            instance->SetBitmap(renderBitmap);
            instance->BeginRender(0, 0);
        }
    }
    if (previewSetMade) {
        Locked lock(previewLock);
        NewImageFilter *instance = CreateFilter(n);
        InsertAt(previewSet, n, instance);
        if (previewAttached && instance) {
            instance->SetBitmap(previewBitmap);
            instance->AttachPreview(preview);
        }
    }
    if (previewPagesOn)
        RestartPreviewPages();
    return 1;
}

int FilterParameterManager::UnRegisterFilter(Class_ID cid) {
    int i = 0;
    while (i < filters.Count() && filters[i] != cid)
        ++i;
    if (i == filters.Count())
        return 0;
    filters.Delete(i, 1);
    // The class has left filters, but i is still the instance's index in both sets, since these
    // shrink only in DeleteAt below. The detach and end calls must come before that, while the
    // instance exists.
    if (previewAttached) {
        Locked lock(previewLock);
        if (i < previewSet.Count() && previewSet[i])
            previewSet[i]->DetachPreview(preview);
    }
    if (renderRunning) {
        Locked lock(renderLock);
        if (i < renderSet.Count() && renderSet[i])
            renderSet[i]->EndRender(0);
    }
    if (renderSetMade) {
        Locked lock(renderLock);
        DeleteAt(renderSet, i);
    }
    if (previewSetMade) {
        Locked lock(previewLock);
        DeleteAt(previewSet, i);
    }
    if (previewPagesOn)
        RestartPreviewPages();
    return 1;
}

// EndPreview destroys the preview set unless the preview is attached. A restart therefore either
// rebuilds the instances or lets the same ones close and reopen their pages.
void FilterParameterManager::RestartPreviewPages() {
    ScenePreview *sp = preview;
    EndPreview(sp, 1);
    BeginPreview(sp, 1);
}

// ---- Render set ----------------------------------------------------------------------

void FilterParameterManager::BeginRender(TimeValue t, int flag) {
    {
        Locked lock(renderLock);
        if (!renderSetMade) {
            renderSet.SetCount(filters.Count());
            renderSetMade = 1;
        }
        ForEach(renderSet, [&](NewImageFilter *f) { f->BeginRender(t, flag); });
    }
    // While this is 1, GetRenderMap and GetRendProgressCallback answer the render set's values,
    // and RegisterFilter begins a newcomer at once.
    renderRunning = 1;
}

void FilterParameterManager::SetFrameParams(int renderType, int xMin, int xMax, int yMin, int yMax) {
    Locked lock(renderLock);
    ForEach(renderSet, [&](NewImageFilter *f) { f->SetFrameParams(renderType, xMin, xMax, yMin, yMax); });
}

void FilterParameterManager::EndRender(TimeValue t) {
    {
        Locked lock(renderLock);
        // The instances hear the end while renderRunning is still 1, so a filter that asks for
        // GetRenderMap here gets the render bitmap.
        ForEach(renderSet, [&](NewImageFilter *f) { f->EndRender(t); });
    }
    renderRunning = 0;
    DestroyRenderSet();
}

void FilterParameterManager::ResetRenderFilters() {
    Locked lock(renderLock);
    ForEach(renderSet, [](NewImageFilter *f) { f->Reset(); });
}

void FilterParameterManager::DestroyRenderSet() {
    Locked lock(renderLock);
    DeleteAll(renderSet);
    renderSetMade = 0;
}

void FilterParameterManager::SetBitmap(Bitmap *bm, int preview) {
    // The pointer is remembered as well as passed on, since RegisterFilter gives it to an instance
    // that joins during a render or while the preview is attached. The manager does not delete the
    // bitmap.
    if (preview) {
        previewBitmap = bm;
        Locked lock(previewLock);
        ForEach(previewSet, [&](NewImageFilter *f) { f->SetBitmap(bm); });
    } else {
        renderBitmap = bm;
        Locked lock(renderLock);
        ForEach(renderSet, [&](NewImageFilter *f) { f->SetBitmap(bm); });
    }
}

void FilterParameterManager::SetProgressCallback(RendProgressCallback *prog, int preview) {
    if (preview)
        previewProgress = prog;
    else
        renderProgress = prog;
}

// ---- Preview set ---------------------------------------------------------------------

void FilterParameterManager::MakePreviewSet() {
    // Locked before the test, so that two threads cannot both fill the set. A null from
    // CreateFilter is stored too, which keeps each index equal to the filter's.
    Locked lock(previewLock);
    if (previewSetMade)
        return;
    previewSet.SetCount(filters.Count());
    for (int i = 0; i < filters.Count(); ++i)
        previewSet[i] = CreateFilter(i);
    previewSetMade = 1;
}

void FilterParameterManager::DestroyPreviewSet() {
    Locked lock(previewLock);
    DeleteAll(previewSet);
    previewSetMade = 0;
}

void FilterParameterManager::BeginPreview(ScenePreview *sp, int flag) {
    preview = sp;
    MakePreviewSet();
    {
        Locked lock(previewLock);
        ForEach(previewSet, [&](NewImageFilter *f) { f->BeginPreview(sp, flag); });
    }
    previewPagesOn = 1;
}

void FilterParameterManager::EndPreview(ScenePreview *sp, int flag) {
    {
        Locked lock(previewLock);
        ForEach(previewSet, [&](NewImageFilter *f) { f->EndPreview(sp, flag); });
    }
    previewPagesOn = 0;
    // Open pages and attachment both keep the preview set alive, and whichever ends last destroys
    // it: after attach, begin, detach and end, the set goes at the end call. DetachPreview has the
    // mirrored test.
    if (!previewAttached)
        DestroyPreviewSet();
}

void FilterParameterManager::AttachPreview(ScenePreview *sp) {
    preview = sp;
    MakePreviewSet();
    {
        Locked lock(previewLock);
        ForEach(previewSet, [&](NewImageFilter *f) { f->AttachPreview(sp); });
    }
    previewAttached = 1;
}

void FilterParameterManager::DetachPreview(ScenePreview *sp) {
    {
        Locked lock(previewLock);
        ForEach(previewSet, [&](NewImageFilter *f) { f->DetachPreview(sp); });
    }
    previewAttached = 0;
    if (!previewPagesOn)
        DestroyPreviewSet();
}

// The first failure ends the pass. Its report waits until the preview lock is
// free again: a box waits for the user, and the user-interface thread may need
// the lock meanwhile.
int FilterParameterManager::ExecutePreviewFilters(TimeValue t, ScenePreview *sp) {
    char message[256];
    {
        Locked lock(previewLock);
        int i = 0;
        for (; i < previewSet.Count(); ++i) {
            NewImageFilter *f = previewSet[i];
            if (!f)
                continue;
            int r = f->Execute(t, sp);
            if (r == FILTER_STOP)
                return 1;
            if (r == FILTER_ERROR) {
                // The text is built under the lock, since UnRegisterFilter may delete f once the
                // lock is free. At 160 ticks per frame, t = 800 reads as frame 5. An overlong name
                // is cut to fit the buffer.
                const char *name = f->GetName();
                std::snprintf(message, sizeof message, "Error Executing %s in Frame %d", name ? name : "",
                              int(t / GetTicksPerFrame()));
                break;
            }
        }
        // The break leaves i below the count, so equality means that no filter failed. An empty
        // set passes too.
        if (i == previewSet.Count())
            return 1;
    }
    Interface *ip = GetCOREInterface();
    if (ip->GetQuietMode())
        ip->Log()->LogEntry(SYSLOG_ERROR, NO_DIALOG, kErrorCaption, "%s", message);
    else
        MessageBoxA(nullptr, message, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// ---- Track view ----------------------------------------------------------------------

void FilterParameterManager::FileBlock(ITrackViewNode *node, Class_ID cid, ParameterBlock *block) {
    // An item already there stays, whatever block it holds, which is why ReplaceNode removes the
    // old one before it calls this.
    if (node->FindItem(cid) < 0)
        node->AddController(block, block->GetClassName().c_str(), cid, TVNODE_APPEND);
}

int FilterParameterManager::CreateNode(const char *name, Class_ID cid, ParameterBlock *block, int pos) {
    ITrackViewNode *root = block ? GetCOREInterface()->GetTrackViewRootNode() : nullptr;
    if (!root)
        return 0;
    // An existing node is reused, and name and pos then have no effect. A new node gets its block
    // before it joins the root.
    int item = root->FindItem(cid);
    if (item >= 0) {
        // An item of the Class_ID that is no node cannot take the block.
        ITrackViewNode *node = root->GetNode(item);
        if (!node)
            return 0;
        FileBlock(node, cid, block);
        return 1;
    }
    ITrackViewNode *node = CreateITrackViewNode(FALSE);
    if (!node)
        return 0;
    FileBlock(node, cid, block);
    root->AddNode(node, name ? name : "", cid, pos);
    return 1;
}

int FilterParameterManager::CreateNode(ClassDesc *cd, ParameterBlock *block, int pos) {
    return cd ? CreateNode(cd->ClassName(), cd->ClassID(), block, pos) : 0;
}

ParameterBlock *FilterParameterManager::GetNode(Class_ID cid) {
    ITrackViewNode *root = GetCOREInterface()->GetTrackViewRootNode();
    ITrackViewNode *node = root ? root->GetNode(cid) : nullptr;
    // The cast is checked, so a controller of another kind filed under cid reads as null.
    return node ? dynamic_cast<ParameterBlock *>(node->GetController(cid)) : nullptr;
}

int FilterParameterManager::RemoveNode(Class_ID cid) {
    ITrackViewNode *root = GetCOREInterface()->GetTrackViewRootNode();
    int i = root ? root->FindItem(cid) : -1;
    if (i < 0)
        return 0;
    root->RemoveItem(i);
    return 1;
}

int FilterParameterManager::ReplaceNode(Class_ID cid, ParameterBlock *block) {
    ITrackViewNode *root = block ? GetCOREInterface()->GetTrackViewRootNode() : nullptr;
    ITrackViewNode *node = root ? root->GetNode(cid) : nullptr;
    if (!node || node->GetController(cid) == block)
        return 0;
    node->RemoveItem(cid);
    FileBlock(node, cid, block);
    return 1;
}

// The manager is made on the first call and destroyed with the module's other static objects, so
// the pointer must not be used after that.
FilterParameterManager *GetFilterParameterManager() {
    static FilterParameterManager manager;
    return &manager;
}
