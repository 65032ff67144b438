// The render effect's pass over a finished image: per field, gather the
// clusters into blobs, let the workers shade the field's lines, end the frame.
#include <windows.h>

#include <algorithm>
#include <new>

#include "host/bitmap.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/render/FlareWorker.h"
#include "vantor/core/MsgPort.h"

RenderInfo *FlareRenderer::BeginPass() {
    renderInfo = bitmap ? bitmap->GetRenderInfo() : nullptr;
    if (!renderInfo)
        return nullptr;
    fieldRender = renderInfo->fieldRender ? 1 : 0;
    firstLine = fieldRender && renderInfo->fieldOdd ? 1 : 0;
    width = bitmap->Width();
    height = bitmap->Height();
    float aspect = bitmap->Aspect();
    invAspect = aspect > 0.0f ? 1.0f / aspect : 1.0f;
    BeginRefresh();

    workerCount = ip->GetRenderProcessors();
    if (workerCount < 1 || !ip->GetRendMultiThread())
        workerCount = 1;
    field = 0;
    time = renderInfo->renderTime[0];
    return renderInfo;
}

void FlareRenderer::EndPass() {
    field = 0;
    renderInfo = nullptr;
}

int FlareRenderer::Render() {
    if (!bitmap || !renderGlobals)
        return 0;
    if (!BeginPass())
        return 1;

    // Both fields read the depth the scene render left (see BeginWorkerDepth).
    std::vector<float>().swap(sceneDepth);
    holdSceneDepth = 1;
    int result = 1;
    for (field = 0; field < (fieldRender ? 2 : 1); ++field, firstLine = (firstLine + 1) % 2) {
        time = renderInfo->renderTime[field];
        if (!SetupClusters(time, 0)) {
            EndFrame(time);
            result = 0;
            break;
        }
        // A field without fire draws nothing; the other field may have fire
        // (particles born between the two), so it is set up as well.
        if (clusters.Count() == 0) {
            EndFrame(time);
            continue;
        }
        Interval valid = FOREVER;
        BuildBlobList(time, valid);
        if (IsListEmpty(&blobs)) {
            EndFrame(time);
            continue;
        }
        const int shaded = RunFieldWorkers(this, firstLine, fieldRender ? 2 : 1, workerCount, rowShader);
        EndFrame(time);
        if (!shaded) {
            // Not even the render thread could hold a line: the fire is missing.
            result = 0;
            break;
        }
    }
    holdSceneDepth = 0;
    std::vector<float>().swap(sceneDepth);
    EndPass();
    return result;
}

int FlareRenderer::ReportProgress(int line, int ready) {
    int abort = abortCallback ? (abortCallback->Progress(line, height - 1) ? 1 : 0) : 0;
    if (line % 40 == firstLine || line == height - 1) {
        // A band ends before its line, which the next band shows; the last
        // line's band takes the last line too. Lines below the highest
        // finished one may still be being shaded by other workers: the band
        // stops before the lowest of them, and the rest follows with a later
        // band or at the field's end.
        int bottom = line == height - 1 ? height : line;
        if (ready < line)
            bottom = ready;
        // (Never above the last band's end.)
        RefreshTo(std::max(bottom, refreshRect[1]));
    }
    return abort;
}

void FlareRenderer::BeginRefresh() {
    refreshRect[0] = 0, refreshRect[1] = 0, refreshRect[2] = width, refreshRect[3] = 0;
}

void FlareRenderer::FinishRefresh() {
    // By the field's end every line is shown, whatever the bands reached.
    if (refreshRect[1] < height)
        RefreshTo(height);
}

void FlareRenderer::RefreshTo(int bottom) {
    refreshRect[0] = 0;
    refreshRect[3] = bottom;
    RECT rect = {refreshRect[0], refreshRect[1], refreshRect[2], refreshRect[3]};
    bitmap->RefreshWindow(&rect);
    refreshRect[1] = bottom;
}

void FlareRenderer::BeginWorkerDepth() {
    depthOut = nullptr;
    rowDepthUnused = !affectZ;
    if (!affectZ || !zChannel || width <= 0 || height <= 0)
        return;
    const size_t n = size_t(width) * height;
    if (sceneDepth.size() != n) {
        try {
            sceneDepth.assign(zChannel, zChannel + n);
        } catch (const std::bad_alloc &) {
            sceneDepth.clear();
            return;
        }
    }
    depthIn = sceneDepth.data();
    depthOut = zChannel;
}

void FlareRenderer::EndWorkerDepth() {
    if (depthOut)
        depthIn = zChannel;
    depthOut = nullptr;
    rowDepthUnused = 0;
    if (!holdSceneDepth)
        std::vector<float>().swap(sceneDepth);
}

void FlareRenderer::SetReplyPort(MsgPort *port) {
    if (replyPort && replyPort != port)
        DeleteMsgPort(replyPort);
    replyPort = port;
}

MsgPort *FlareRenderer::TakeReplyPort() {
    MsgPort *port = replyPort;
    replyPort = nullptr;
    return port;
}
