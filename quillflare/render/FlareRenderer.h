// The render effect's pass over a finished image, on the render thread: the
// image and the abort callback it is given, the per-field gathering into the
// frame view its workers read (FlareFrameView), and the bookkeeping of the
// pass that only the render thread touches: the field order, the progress
// band, the workers' reply port and the depth the lines write.
#pragma once

#include <climits>
#include <vector>

#include "quillflare/render/FlareFrameView.h"

class Bitmap;
class CheckAbortCallback;
class MsgPort;
struct RenderWorker;

class FlareRenderer : public FlareFrameView {
public:
    FlareRenderer();
    ~FlareRenderer();

    // What the pass draws on and asks for an abort (set by the effect's Apply).
    Bitmap *bitmap = nullptr;
    CheckAbortCallback *abortCallback = nullptr;
    // What shades a worker's line; null for the blobs' own shading.
    void (*rowShader)(RenderWorker *worker, RowSample *row, int line) = nullptr;

    // Draws the clusters over bitmap, field by field, with the worker threads
    // (FlareRender.cpp). 0 without a bitmap or render globals, or when the
    // cluster setup fails; else 1, also after an abort.
    int Render();
    // The start of Render's pass (also for driving its fields by hand): the
    // image's size and aspect, its render information and field order, the
    // progress band and the worker count, with field 0 and its render time as
    // the current field. Answers the render information, null when the image
    // has none (then nothing else is set).
    RenderInfo *BeginPass();
    // The end of the pass: no render information, field 0.
    void EndPass();
    // On the render thread: the abort callback's progress and a window refresh
    // every 40 lines, which stops before ready, the lowest line that may
    // still be being shaded. Non-zero means abort.
    int ReportProgress(int line, int ready = INT_MAX);
    // The start of a field's workers: the bands start again at the top.
    void BeginRefresh();
    // The end of a field's workers: the rest of the image, from the last
    // band's end (a band held back for a line still being shaded, the lines
    // after the last band, the last line) is refreshed.
    void FinishRefresh();

    // 1 done; 0 when the bitmap lacks Z, coverage or background.
    int SetupClusters(TimeValue t, int flags);
    void BuildBlobList(TimeValue t, Interval &valid);
    void ReadClusterLook(ClusterRecord *record, TimeValue t, Interval &valid);
    BlobNode *MakeBlob(ClusterRecord *record, TimeValue t, const Matrix3 *worldToCam, Point3 pos, Point3 vel,
                       TimeValue age, TimeValue life);
    int EndFrame(TimeValue t);
    // Rebuilds shadowlessIds, and each blob's covered span with rowStart and
    // rowNodes (BuildBlobList does both).
    void IndexShadowReceivers();
    void IndexRows();

    // Around one field's workers (RunFieldWorkers). With "Affect to Z" the
    // shaded lines write the Z channel while other lines still read depth (an
    // edge pixel without G-buffer layers looks at the lines above and below
    // it): depthIn then points at a copy of the channel as the scene render
    // left it, made once per pass, and DepthOut is the channel itself.
    // Without memory for the copy the depth is left as the scene render wrote
    // it. EndWorkerDepth puts depthIn back on the channel.
    void BeginWorkerDepth();
    void EndWorkerDepth();
    // Where the shaded lines put their depth; null: no depth is written.
    float *DepthOut() const { return depthOut; }

    // The port the workers report through (made by SetupClusters, deleted by
    // EndFrame); SetReplyPort gives the renderer another one (deleting its
    // own), TakeReplyPort hands it over to the caller.
    MsgPort *ReplyPort() const { return replyPort; }
    void SetReplyPort(MsgPort *port);
    MsgPort *TakeReplyPort();

private:
    int fieldRender = 0;
    // The first line of the current field; the bands of the window refresh.
    int firstLine = 0;
    int refreshRect[4] = {0, 0, 0, 0};
    // A band's bottom is the first line it leaves out (the host's rectangles
    // exclude their bottom edge); refreshRect's top is where the next starts.
    void RefreshTo(int bottom);
    int workerCount = 1;
    MsgPort *replyPort = nullptr;
    // The image's Z channel, from SetupClusters to EndFrame.
    float *zChannel = nullptr;
    float *depthOut = nullptr;
    // The scene render's depth, kept over both fields of a pass.
    std::vector<float> sceneDepth;
    int holdSceneDepth = 0;
};
