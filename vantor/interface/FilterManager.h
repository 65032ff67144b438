// The image-filter manager. Plug-ins register image-filter classes by Class_ID;
// the manager makes instances of them in two sets and tells them what happens:
// the render set follows final renders that run through the proxy renderer,
// the preview set follows the scene preview, whose filter pass is where filters
// execute. Each set has its own lock, and no operation holds both. The manager
// also files a filter's parameters as an item of the host's track view, under a
// node of the filter's Class_ID.
#pragma once

#include <windows.h>

#include "host/classid.h"
#include "host/tab.h"
#include "host/timeval.h"
#include "vantor/core/api.h"

class Bitmap;
class ClassDesc;
class ITrackViewNode;
class ParameterBlock;
class ReferenceTarget;
class RendProgressCallback;
class ScenePreview;

// A filter instance, made with CreateInstance under the image-filter super
// class (the class descriptor's Create answers a NewImageFilter*). The manager
// deletes an instance when it leaves its set.
class NewImageFilter {
public:
    virtual ~NewImageFilter() {}
    // The name the filter pass reports a failure with.
    virtual const char *GetName() = 0;
    // The bitmap of the instance's set changed.
    virtual void SetBitmap(Bitmap *bm) {}
    // The renderer's parameters were reset.
    virtual void Reset() {}
    virtual void BeginRender(TimeValue t, int flag) {}
    virtual void EndRender(TimeValue t) {}
    // The scene preview's options dialog opens (the filter adds its pages) and closes.
    virtual void BeginPreview(ScenePreview *sp, int flag) {}
    virtual void EndPreview(ScenePreview *sp, int flag) {}
    // The scene preview is activated (or rebuilds its bitmaps) and deactivated.
    virtual void AttachPreview(ScenePreview *sp) {}
    virtual void DetachPreview(ScenePreview *sp) {}
    // The filter pass: FILTER_ERROR, FILTER_DONE or FILTER_STOP (the pass ends).
    virtual int Execute(TimeValue t, ScenePreview *sp) = 0;
    // The first frame of a final render: its render type and region bounds.
    virtual void SetFrameParams(int renderType, int xMin, int xMax, int yMin, int yMax) {}
};

#define FILTER_ERROR 0
#define FILTER_DONE 1
#define FILTER_STOP 2

class VANTOR_API FilterParameterManager {
public:
    FilterParameterManager();
    // Destroys both sets when made and frees the tables.
    ~FilterParameterManager();
    FilterParameterManager(const FilterParameterManager &) = delete;
    FilterParameterManager &operator=(const FilterParameterManager &) = delete;

    // 1 registered (a set that is made gets an instance at the new position), 0 already registered.
    int RegisterFilter(Class_ID cid);
    // 1 removed with its instances, 0 not registered.
    int UnRegisterFilter(Class_ID cid);
    int NumRegisteredFilter() { return filters.Count(); }
    // A new instance of registered filter index; null when the host cannot make
    // one or index is out of range.
    NewImageFilter *CreateFilter(int index);

    // Track view: files block (a filter's parameter block) under the root's
    // node of cid, making that node (named name, or the descriptor's class name,
    // at position pos of the root) when there is none. 1 filed (or already
    // filed), 0 without block, descriptor, track-view root or node.
    int CreateNode(const char *name, Class_ID cid, ParameterBlock *block, int pos);
    int CreateNode(ClassDesc *cd, ParameterBlock *block, int pos);
    // The block filed under the node of cid, or null.
    ParameterBlock *GetNode(Class_ID cid);
    // Removes the root's item of cid: 1 removed, 0 none.
    int RemoveNode(Class_ID cid);
    // Files block in place of the one filed under cid: 1 replaced, 0 no such
    // node or the same block.
    int ReplaceNode(Class_ID cid, ParameterBlock *block);

    // The bitmap and progress callback of the render set while a final render
    // runs, else the preview set's.
    Bitmap *GetRenderMap() { return renderRunning ? renderBitmap : previewBitmap; }
    RendProgressCallback *GetRendProgressCallback() { return renderRunning ? renderProgress : previewProgress; }

    // Told by the proxy renderer.
    // The first frame: makes the render set and begins each render instance.
    void BeginRender(TimeValue t, int flag);
    void SetFrameParams(int renderType, int xMin, int xMax, int yMin, int yMax);
    // The render closes: ends each render instance and destroys the render set.
    void EndRender(TimeValue t);
    void ResetRenderFilters();
    // The bitmap (and progress callback) of the preview set (preview not 0) or of the render set.
    void SetBitmap(Bitmap *bm, int preview);
    void SetProgressCallback(RendProgressCallback *prog, int preview);

    // Told by the scene preview.
    void MakePreviewSet();
    void BeginPreview(ScenePreview *sp, int flag);
    void EndPreview(ScenePreview *sp, int flag);
    void AttachPreview(ScenePreview *sp);
    void DetachPreview(ScenePreview *sp);
    // The filter pass: executes the preview instances in order at t. 1 when all
    // ran or one stopped the pass, 0 when one failed (reported by name and frame
    // in a box, or in the host's log in quiet mode).
    int ExecutePreviewFilters(TimeValue t, ScenePreview *sp);

    // Whether a final render runs, the preview's pages are shown, the preview is attached.
    int IsRenderRunning() const { return renderRunning; }
    int IsPreviewPagesOn() const { return previewPagesOn; }
    int IsPreviewAttached() const { return previewAttached; }
    int IsRenderSetMade() const { return renderSetMade; }
    int IsPreviewSetMade() const { return previewSetMade; }

private:
    void DestroyRenderSet();
    void DestroyPreviewSet();
    // Ends and begins the options pages again, so they match the registered filters.
    void RestartPreviewPages();
    // Adds block to node as a controller item keyed by cid, unless node has one already.
    static void FileBlock(ITrackViewNode *node, Class_ID cid, ParameterBlock *block);

    Tab<Class_ID> filters;
    Tab<NewImageFilter *> renderSet;
    Tab<NewImageFilter *> previewSet;
    int renderSetMade = 0;
    int previewSetMade = 0;
    int previewPagesOn = 0;
    int renderRunning = 0;
    int previewAttached = 0;
    Bitmap *renderBitmap = nullptr;
    Bitmap *previewBitmap = nullptr;
    RendProgressCallback *renderProgress = nullptr;
    RendProgressCallback *previewProgress = nullptr;
    // The scene preview the preview set last heard from.
    ScenePreview *preview = nullptr;
    CRITICAL_SECTION renderLock;
    CRITICAL_SECTION previewLock;
};

VANTOR_API FilterParameterManager *GetFilterParameterManager();
