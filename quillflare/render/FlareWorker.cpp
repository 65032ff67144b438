#include "quillflare/render/FlareWorker.h"

#include <climits>
#include <new>
#include <vector>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "quillflare/render/FlareRenderer.h"
#include "vantor/core/MsgPort.h"

void ShadeRowBlobs(RenderWorker *worker, RowSample *row, int line) {
    // The surface shadows first, then every blob far to near, visiting only
    // the pixels each blob's screen square covers.
    const FlareFrameView *f = worker->frame;
    if (f->shadowsOn)
        f->ApplyClusterShadows(row, line);
    f->ShadeRow(row, line, worker->reader);
}

const ClusterRecord *DarkenCluster(const ListHeader *blobs) {
    if (!blobs || IsListEmpty(const_cast<ListHeader *>(blobs)))
        return nullptr;
    auto *nearest = reinterpret_cast<BlobNode *>(blobs->tailPred);
    return nearest->record ? nearest->record->cluster : nullptr;
}

int RenderWorker::Prepare(FlareRenderer *r, Bitmap *bm, RowShader s) {
    frame = r;
    replyPort = r ? r->ReplyPort() : nullptr;
    depthOut = r ? r->DepthOut() : nullptr;
    bitmap = bm;
    shader = s ? s : ShadeRowBlobs;
    line = 0;
    step = 1;
    nextLine = nullptr;
    width = bm ? bm->Width() : 0;
    endLine = bm ? bm->Height() : 0;
    if (r && r->gbuffer)
        reader = r->gbuffer->CreateReader();
    pixels = new (std::nothrow) BMM_Color_64[width > 0 ? width : 1];
    row = new (std::nothrow) RowSample[width > 0 ? width : 1];
    InitializeCriticalSection(&lock);
    lockMade = 1;
    if (!pixels || !row) {
        Destroy();
        return 0;
    }
    return 1;
}

int RenderWorker::Construct(FlareRenderer *r, Bitmap *bm, RowShader s) {
    if (!Prepare(r, bm, s))
        return 0;
    endMessage = AllocMsg(FLARE_MSG_WORKER_END, 0, nullptr);
    if (!endMessage) {
        Destroy();
        return 0;
    }
    thread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &threadId);
    if (!thread) {
        Destroy();
        return 0;
    }
    return 1;
}

namespace {

// The threads given up when their resume failed, by id: their workers are
// freed, and should anything resume one later (any holder of its id can),
// it ends at once without touching its worker. A given-up thread has not
// ended, so its id is not reused while it is listed.
constexpr int kGivenUpSlots = 64;
volatile LONG givenUp[kGivenUpSlots] = {};

bool GiveUp(DWORD id) {
    for (volatile LONG &slot : givenUp)
        if (InterlockedCompareExchange(&slot, LONG(id), 0) == 0)
            return true;
    return false;
}

bool WasGivenUp(DWORD id) {
    for (volatile LONG &slot : givenUp)
        if (InterlockedCompareExchange(&slot, 0, LONG(id)) == LONG(id))
            return true;
    return false;
}

}  // namespace

int RenderWorker::Start(int first, int lineStep, volatile LONG *shared) {
    line = first;
    step = lineStep > 0 ? lineStep : 1;
    nextLine = shared;
    if (ResumeThread(thread) != DWORD(-1))
        return 1;
    // The thread stays suspended, having run nothing of the worker's, so no
    // end message will come from it. It is not terminated: a thread ended
    // from outside may hold the loader's or the heap's locks. Listed as
    // given up, it never touches the worker should it run after all (past
    // 64 such threads in the process the rest are not listed).
    GiveUp(threadId);
    return 0;
}

void RenderWorker::Abort() {
    EnterCriticalSection(&lock);
    endLine = 0;
    LeaveCriticalSection(&lock);
}

int RenderWorker::EndLine() {
    EnterCriticalSection(&lock);
    int end = endLine;
    LeaveCriticalSection(&lock);
    return end;
}

bool RenderWorker::Ended() const {
    return InterlockedCompareExchange(const_cast<volatile LONG *>(&ended), 0, 0) != 0;
}

int RenderWorker::Shading() const {
    return int(InterlockedCompareExchange(const_cast<volatile LONG *>(&shading), 0, 0));
}

DWORD WINAPI RenderWorker::ThreadProc(void *worker) {
    if (WasGivenUp(GetCurrentThreadId()))
        return 0;
    return DWORD(static_cast<RenderWorker *>(worker)->ThreadMain());
}

int RenderWorker::NextLine(int previous, bool first) {
    if (!nextLine)
        return first ? line : previous + step;
    LONG k = InterlockedExchangeAdd(nextLine, 1);
    // Far past the image (every worker keeps taking until its end line
    // stops it) the count is held below the overflow.
    const LONG most = LONG((0x7FFFFFFF - (line > 0 ? line : 0)) / step);
    return k >= 0 && k < most ? line + int(k) * step : 0x7FFFFFFF;
}

int RenderWorker::ThreadMain() {
    int result = 1;
    // The render thread may abort the worker as soon as Start has resumed it.
    int end = EndLine();
    for (int l = NextLine(0, true); l < end; l = NextLine(l, false)) {
        InterlockedExchange(&shading, LONG(l));
        if (!RenderLine(l)) {
            result = 0;
            break;
        }
        PostLine(l);
        end = EndLine();
    }
    InterlockedExchange(&shading, kPastTheEnd);
    if (!PostEnd())
        result = 0;
    return result;
}

int RenderWorker::RenderLine(int l) {
    if (!bitmap || !bitmap->Storage() || bitmap->GetPixels(0, l, width, pixels) != 1)
        return 0;
    const size_t start = size_t(width) * l;
    const float *zRow = frame->depthIn ? frame->depthIn + start : nullptr;
    float *zOut = depthOut ? depthOut + start : nullptr;
    LoadRow(pixels, zRow, row, width);
    shader(this, row, l);
    RowStoreRules rules;
    rules.darken = DarkenCluster(&frame->blobs);
    rules.affectAlpha = frame->affectAlpha;
    rules.affectZ = frame->affectZ && zOut;
    StoreRow(row, pixels, zOut, width, rules);
    return bitmap->PutPixels(0, l, width, pixels) == 1 ? 1 : 0;
}

void RenderWorker::PostLine(int l) {
    // A lost progress message only skips a report.
    Message *msg = AllocMsg(FLARE_MSG_LINE_DONE, l, nullptr);
    if (msg && !PutMsg(replyPort, msg))
        ReplyMsg(msg);
}

int RenderWorker::PostEnd() {
    // The mark comes first: the render thread that finds the message finds
    // the mark, and one that finds a full port instead takes its messages and
    // then looks at the mark.
    InterlockedExchange(&ended, 1);
    Message *msg = endMessage ? endMessage : AllocMsg(FLARE_MSG_WORKER_END, 0, nullptr);
    endMessage = nullptr;
    if (msg && PutMsg(replyPort, msg))
        return 1;
    ReplyMsg(msg);
    return 0;
}

void RenderWorker::Destroy() {
    if (lockMade)
        DeleteCriticalSection(&lock);
    lockMade = 0;
    if (thread)
        CloseHandle(thread);
    thread = nullptr;
    delete[] pixels;
    pixels = nullptr;
    delete[] row;
    row = nullptr;
    if (reader && frame && frame->gbuffer)
        frame->gbuffer->DestroyReader(reader);
    reader = nullptr;
    ReplyMsg(endMessage);
    endMessage = nullptr;
}

namespace {

// The depth of one field's workers, from before the first is made until the
// last has ended (FlareRenderer::BeginWorkerDepth).
class WorkerDepth {
public:
    explicit WorkerDepth(FlareRenderer *r) : r(r) { r->BeginWorkerDepth(); }
    ~WorkerDepth() { r->EndWorkerDepth(); }
    WorkerDepth(const WorkerDepth &) = delete;
    WorkerDepth &operator=(const WorkerDepth &) = delete;

private:
    FlareRenderer *r;
};

}  // namespace

namespace {

// The field's lines shaded on the calling thread, when no worker thread could
// be made: progress after every line, an abort ends the field. 1 when the
// line buffers could be made.
int ShadeFieldHere(FlareRenderer *r, int firstLine, int lineStep, RowShader shader) {
    RenderWorker here;
    if (!here.Prepare(r, r->bitmap, shader))
        return 0;
    for (int l = firstLine; l < here.endLine; l += lineStep) {
        if (!here.RenderLine(l))
            break;
        if (r->ReportProgress(l))
            break;
    }
    here.Destroy();
    return 1;
}

}  // namespace

namespace {

// The lowest line a worker may still be shading: every line below it is done.
int LowestShading(RenderWorker *const *workers, int count) {
    int lowest = INT_MAX;
    for (int i = 0; i < count; ++i) {
        int l = workers[i]->Shading();
        if (l < lowest)
            lowest = l;
    }
    return lowest;
}

}  // namespace

int RunFieldWorkers(FlareRenderer *r, int firstLine, int lineStep, int count, RowShader shader) {
    if (!r->bitmap)
        return 0;
    if (lineStep < 1)
        lineStep = 1;
    WorkerDepth depth(r);
    r->BeginRefresh();
    if (count < 1)
        count = 1;
    RenderWorker **workers = r->ReplyPort() ? new (std::nothrow) RenderWorker *[size_t(count)] : nullptr;
    // The lines go to the workers that could be made, each taking the next;
    // a worker starts as soon as it is made, while the next is being made.
    volatile LONG nextLine = 0;
    int started = 0;
    for (int i = 0; workers && i < count; ++i) {
        auto *w = new (std::nothrow) RenderWorker;
        if (!w)
            continue;
        if (!w->Construct(r, r->bitmap, shader)) {
            delete w;
            continue;
        }
        // A worker whose thread cannot be resumed leaves its lines to the
        // others (they take the lines in turn).
        if (!w->Start(firstLine, lineStep, &nextLine)) {
            w->Destroy();
            delete w;
            continue;
        }
        workers[started++] = w;
    }
    if (started == 0) {
        delete[] workers;
        const int here = ShadeFieldHere(r, firstLine, lineStep, shader);
        r->FinishRefresh();
        return here;
    }

    int highest = -1;
    auto takeMessages = [&] {
        while (Message *msg = GetMsg(r->ReplyPort())) {
            if (msg->type == FLARE_MSG_LINE_DONE && msg->value > highest) {
                highest = int(msg->value);
                if (r->ReportProgress(highest, LowestShading(workers, started)))
                    for (int i = 0; i < started; ++i)
                        workers[i]->Abort();
            }
            ReplyMsg(msg);
        }
    };
    for (;;) {
        takeMessages();
        // A worker that ends after this look puts its end message, or finds
        // the port full, which wakes the wait as well.
        bool allEnded = true;
        for (int i = 0; i < started && allEnded; ++i)
            allEnded = workers[i]->Ended();
        if (allEnded) {
            // The lines posted before the last ends.
            takeMessages();
            break;
        }
        WaitPort(r->ReplyPort());
    }
    for (int i = 0; i < started; ++i) {
        WaitForSingleObject(workers[i]->thread, INFINITE);
        workers[i]->Destroy();
        delete workers[i];
    }
    delete[] workers;
    // End messages put after the last look at the ends.
    while (Message *msg = GetMsg(r->ReplyPort()))
        ReplyMsg(msg);
    r->FinishRefresh();
    return started;
}
