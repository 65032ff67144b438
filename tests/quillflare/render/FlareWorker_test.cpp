// The render workers: which lines each worker shades, how an abort and a
// failed line end them, and what the render thread reports meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "host/bitmap.h"
#include "host/render.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/render/FlareWorker.h"
#include "vantor/core/MsgPort.h"
#include "tests/quillflare/render/ModuleImportHook.h"

namespace {

constexpr int kMaxLines = 128;

// What the shader saw, line by line; each line is written by one thread only
// unless a line is shaded twice, which the count shows.
struct LineLog {
    LONG count[kMaxLines];
    DWORD thread[kMaxLines];
    int blockFrom;  // lines from here on wait until their worker is aborted (kMaxLines: none)
};
LineLog *lineLog = nullptr;

// Waits (at most 10 s) until the render thread has aborted the worker.
void WaitForAbort(RenderWorker *worker) {
    for (int i = 0; i < 10000 && worker->EndLine() != 0; ++i)
        Sleep(1);
}

void RecordLine(RenderWorker *worker, RowSample *row, int line) {
    if (line >= lineLog->blockFrom)
        WaitForAbort(worker);
    lineLog->thread[line] = GetCurrentThreadId();
    InterlockedIncrement(&lineLog->count[line]);
    row[0].r = 1.0f;  // marks the line as shaded in the image
}

class ProgressLog : public CheckAbortCallback {
public:
    BOOL Check() override { return FALSE; }
    BOOL Progress(int done, int total) override {
        lines.push_back(done);
        this->total = total;
        return abortFrom >= 0 && done >= abortFrom;
    }
    void SetTitle(const char *) override {}
    std::vector<int> lines;
    int total = 0;
    int abortFrom = -1;
};

class Workers : public testing::Test {
protected:
    void Make(int height, int width = 4) {
        Free();
        progress = ProgressLog();
        log = LineLog();
        log.blockFrom = kMaxLines;
        lineLog = &log;
        BitmapInfo bi;
        bi.SetWidth(width);
        bi.SetHeight(height);
        bm = TheManager->Create(bi);
        renderer = new FlareRenderer;
        renderer->bitmap = bm;
        bm->AllocRenderInfo();
        ASSERT_NE(renderer->BeginPass(), nullptr);
        renderer->SetReplyPort(CreateMsgPort(nullptr));
        renderer->abortCallback = &progress;
    }
    void Free() {
        lineLog = nullptr;
        if (bm)
            bm->DeleteThis();
        bm = nullptr;
        delete renderer;
        renderer = nullptr;
    }
    void TearDown() override { Free(); }
    // The lines shaded by each thread, ordered by their first line.
    std::vector<std::vector<int>> LinesByWorker() {
        std::map<DWORD, std::vector<int>> byThread;
        for (int l = 0; l < bm->Height(); ++l)
            if (log.count[l])
                byThread[log.thread[l]].push_back(l);
        std::vector<std::vector<int>> out;
        for (auto &entry : byThread)
            out.push_back(entry.second);
        std::sort(out.begin(), out.end());
        return out;
    }
    int Shaded(int line) {
        BMM_Color_64 p[4];
        bm->GetPixels(0, line, 1, p);
        return p[0].r == 65535;
    }

    LineLog log = {};
    Bitmap *bm = nullptr;
    FlareRenderer *renderer = nullptr;
    ProgressLog progress;
};

struct Interleave {
    int workers;
    int firstLine;
    int lineStep;  // 2 while rendering fields
};

class WorkerLines : public Workers, public testing::WithParamInterface<Interleave> {};

}  // namespace

// Every line of the field (firstLine, then every lineStep-th) is shaded
// exactly once, no line of the other field; the workers share the lines, each
// taking the next as it finishes one, so each worker's lines rise.
TEST_P(WorkerLines, EveryLineOnceByItsWorker) {
    const Interleave c = GetParam();
    const int height = 61;
    Make(height);
    EXPECT_EQ(RunFieldWorkers(renderer, c.firstLine, c.lineStep, c.workers, RecordLine), c.workers);

    const std::vector<std::vector<int>> byWorker = LinesByWorker();
    EXPECT_LE(int(byWorker.size()), c.workers);
    for (const std::vector<int> &lines : byWorker)
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    for (int l = 0; l < height; ++l) {
        bool mine = (l - c.firstLine) % c.lineStep == 0 && l >= c.firstLine;
        EXPECT_EQ(log.count[l], mine ? 1 : 0) << "line " << l;
        EXPECT_EQ(Shaded(l), mine ? 1 : 0) << "line " << l;
    }
}

// By the end of the field every line of the image has been in a refreshed
// band (a band leaves out its bottom line), with the lines of the other field
// and those after the field's last 40th line; the bands run down the image.
// So too when no worker thread can be made and the render thread shades the
// field itself.
TEST_P(WorkerLines, EveryLineIsRefreshedByTheFieldsEnd) {
    const Interleave c = GetParam();
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "workers" : "the render thread alone");
        for (int height : {61, 80, 100}) {
            SCOPED_TRACE(height);
            Make(height);
            if (!threads)
                renderer->SetReplyPort(nullptr);
            EXPECT_EQ(RunFieldWorkers(renderer, c.firstLine, c.lineStep, c.workers, RecordLine),
                      threads ? c.workers : 1);
            std::vector<int> shown(size_t(height), 0);
            LONG top = 0;
            for (const RECT &rc : bm->RefreshedRects()) {
                EXPECT_EQ(rc.left, 0);
                EXPECT_EQ(rc.right, bm->Width());
                EXPECT_GE(rc.top, top) << "a band above the last one";
                EXPECT_LE(rc.top, rc.bottom);
                top = rc.top;
                for (LONG y = std::max(rc.top, LONG(0)); y < rc.bottom && y < height; ++y)
                    shown[size_t(y)] = 1;
            }
            for (int l = 0; l < height; ++l)
                EXPECT_EQ(shown[size_t(l)], 1) << "line " << l << " never refreshed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OneToEightWorkersBothFieldOrders, WorkerLines,
                         testing::Values(Interleave{1, 0, 1}, Interleave{2, 0, 1}, Interleave{3, 0, 1},
                                         Interleave{4, 0, 1}, Interleave{5, 0, 1}, Interleave{8, 0, 1},
                                         Interleave{1, 1, 2}, Interleave{2, 1, 2}, Interleave{2, 0, 2},
                                         Interleave{3, 1, 2}, Interleave{8, 0, 2}, Interleave{8, 1, 2}));

// Progress is asked only for a new highest line; the window is refreshed in
// bands that end on every 40th line of the field and on the last line.
TEST_F(Workers, ProgressOnNewHighestLinesAndRefreshEveryFortyLines) {
    Make(100);
    RunFieldWorkers(renderer, 0, 1, 1, RecordLine);
    std::vector<int> all(100);
    for (int i = 0; i < 100; ++i)
        all[i] = i;
    EXPECT_EQ(progress.lines, all);
    EXPECT_EQ(progress.total, 99);
    std::vector<std::vector<LONG>> bands;
    for (const RECT &rc : bm->RefreshedRects())
        bands.push_back({rc.left, rc.top, rc.right, rc.bottom});
    // (A band leaves out its bottom line: the last band takes the last line.)
    EXPECT_EQ(bands, (std::vector<std::vector<LONG>>{{0, 0, 4, 0}, {0, 0, 4, 40}, {0, 40, 4, 80}, {0, 80, 4, 100}}));

    // Several workers: the reported lines still only rise.
    Make(100);
    RunFieldWorkers(renderer, 0, 1, 4, RecordLine);
    EXPECT_TRUE(std::is_sorted(progress.lines.begin(), progress.lines.end()));
    EXPECT_EQ(std::set<int>(progress.lines.begin(), progress.lines.end()).size(), progress.lines.size());
    EXPECT_EQ(progress.lines.back(), 99);
}

// An abort stops every worker after the line it is on: the shaded lines end
// at the latest with the one line each worker held until the abort.
TEST_F(Workers, AnAbortStopsEveryWorkerAfterItsLine) {
    const int height = 64, workers = 2;
    Make(height);
    log.blockFrom = 13;  // these wait until the abort has been given
    progress.abortFrom = 10;
    EXPECT_EQ(RunFieldWorkers(renderer, 0, 1, workers, RecordLine), workers);
    int late = 0;
    for (int l = 0; l < height; ++l) {
        EXPECT_LE(log.count[l], 1);
        late += l >= 13 && log.count[l];
    }
    EXPECT_LE(late, workers);
    for (const std::vector<int> &lines : LinesByWorker())
        EXPECT_LT(lines.back(), 13 + workers);
    EXPECT_GE(progress.lines.back(), 10);
}

// A line that cannot be read or written ends its worker; the others shade
// the rest of the lines.
TEST_F(Workers, AFailedLineEndsOnlyItsWorker) {
    for (int what : {BMM_LINE_READ_FAILS, BMM_LINE_WRITE_FAILS}) {
        SCOPED_TRACE(what);
        Make(20);
        bm->Storage()->SetLineFailure(5, what);
        EXPECT_EQ(RunFieldWorkers(renderer, 0, 1, 2, RecordLine), 2);
        for (int l = 0; l < 20; ++l) {
            bool shaded = l != 5 || what == BMM_LINE_WRITE_FAILS;
            EXPECT_EQ(log.count[l], shaded ? 1 : 0) << "line " << l;
            EXPECT_EQ(Shaded(l), l != 5 ? 1 : 0) << "line " << l;
        }
    }
}

namespace {

DWORD WINAPI RunThreadMain(void *worker) {
    return DWORD(static_cast<RenderWorker *>(worker)->ThreadMain());
}

LONG Read(volatile LONG *v) {
    return InterlockedCompareExchange(v, 0, 0);
}

// Puts messages of no worker's type on port until it refuses them.
void FillPort(MsgPort *port) {
    while (Message *msg = AllocMsg(77, 0, nullptr)) {
        if (!PutMsg(port, msg)) {
            ReplyMsg(msg);
            return;
        }
    }
}

void EmptyPort(MsgPort *port) {
    while (Message *msg = GetMsg(port))
        ReplyMsg(msg);
}

}  // namespace

// The worker reads its end line under its lock before its first line too: an
// abort given while the worker waits for the lock there leaves every line
// unshaded.
TEST_F(Workers, AnAbortBeforeTheFirstLineIsSeen) {
    Make(8);
    RenderWorker w;
    ASSERT_EQ(w.Prepare(renderer, bm, RecordLine), 1);
    EnterCriticalSection(&w.lock);
    const LONG held = w.lock.LockCount;
    HANDLE thread = CreateThread(nullptr, 0, RunThreadMain, &w, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Until the worker waits for the lock (which a worker that does not ask
    // for it first does only after its first line).
    for (DWORD start = GetTickCount(); w.lock.LockCount == held && GetTickCount() - start < 60000;)
        Sleep(0);
    const LONG shadedFirst = Read(&log.count[0]);
    w.Abort();
    LeaveCriticalSection(&w.lock);
    WaitForSingleObject(thread, INFINITE);
    DWORD result = 0;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    EXPECT_EQ(shadedFirst, 0) << "a line shaded before the end line was read under the lock";
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ(log.count[l], 0) << "line " << l;
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(PeekNextMsg(renderer->ReplyPort()), static_cast<unsigned long>(FLARE_MSG_WORKER_END));
    EmptyPort(renderer->ReplyPort());
    w.Destroy();
}

namespace {

// A render thread kept in its first progress report until the worker that
// posted the line has ended; on line 1 the worker fills the port, so that
// neither its later lines nor its end message find room.
struct LostEnd {
    DWORD worker = 0;
    bool workerEnded = false;
    MsgPort *port = nullptr;
};
LostEnd *lostEnd = nullptr;

void FillOnLineOne(RenderWorker *, RowSample *row, int line) {
    if (line == 0)
        lostEnd->worker = GetCurrentThreadId();
    if (line == 1)
        FillPort(lostEnd->port);
    row[0].r = 1.0f;
}

// A progress callback that never aborts and runs hook on each report.
class ProgressHook : public CheckAbortCallback {
public:
    explicit ProgressHook(void (*hook)(int done)) : hook(hook) {}
    BOOL Check() override { return FALSE; }
    BOOL Progress(int done, int) override {
        lines.push_back(done);
        hook(done);
        return FALSE;
    }
    void SetTitle(const char *) override {}
    std::vector<int> lines;

private:
    void (*hook)(int done);
};

// The field's lines (every line) shaded by workers, reporting to hook.
int RunHooked(FlareRenderer *r, int workers, RowShader shader, ProgressHook &hook) {
    r->abortCallback = &hook;
    int shaded = RunFieldWorkers(r, 0, 1, workers, shader);
    r->abortCallback = nullptr;
    return shaded;
}

void WaitForTheWorker(int) {
    if (HANDLE h = OpenThread(SYNCHRONIZE, FALSE, lostEnd->worker)) {
        lostEnd->workerEnded = WaitForSingleObject(h, 60000) == WAIT_OBJECT_0;
        CloseHandle(h);
    }
}

}  // namespace

// A worker whose end message finds the port full ends all the same, without
// waiting for room, and the render thread still learns of its end.
TEST_F(Workers, AWorkerEndsWhenItsEndMessageFindsNoRoom) {
    Make(3);
    LostEnd state;
    state.port = renderer->ReplyPort();
    lostEnd = &state;
    ProgressHook waiting(WaitForTheWorker);
    EXPECT_EQ(RunHooked(renderer, 1, FillOnLineOne, waiting), 1);
    lostEnd = nullptr;
    EXPECT_TRUE(state.workerEnded) << "the worker waited for room on the port";
    EXPECT_EQ(waiting.lines, std::vector<int>{0});
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(Shaded(l), 1) << "line " << l;
    EXPECT_EQ(PeekNextMsg(renderer->ReplyPort()), kNoMessage);
}

namespace {

// Line 1 is held until the render thread has reported line 41; what the
// window had refreshed by then is noted.
struct HeldLine {
    HANDLE release = nullptr;
    Bitmap *bm = nullptr;
    size_t refreshedBefore = 0;
    bool released = false;
};
HeldLine *heldLine = nullptr;

void HoldLineOne(RenderWorker *, RowSample *row, int line) {
    if (line == 1)
        WaitForSingleObject(heldLine->release, 60000);
    row[0].r = 1.0f;
}

void ReleaseAtLine41(int done) {
    if (done >= 41 && !heldLine->released) {
        heldLine->refreshedBefore = heldLine->bm->RefreshedRects().size();
        heldLine->released = true;
        SetEvent(heldLine->release);
    }
}

}  // namespace

// The window is refreshed only up to the lowest line still being shaded, and
// a line that was held back is refreshed once it is done.
TEST_F(Workers, TheRefreshWaitsForLinesStillBeingShaded) {
    Make(100);
    HeldLine state;
    state.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(state.release, nullptr);
    state.bm = bm;
    heldLine = &state;
    ProgressHook releasing(ReleaseAtLine41);
    EXPECT_EQ(RunHooked(renderer, 2, HoldLineOne, releasing), 2);
    heldLine = nullptr;
    CloseHandle(state.release);
    ASSERT_TRUE(state.released);

    const std::vector<RECT> &rects = bm->RefreshedRects();
    bool refreshedAfter = false;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (i < state.refreshedBefore)
            EXPECT_LE(rects[i].bottom, 1) << "band " << i << " passed line 1 while it was shaded";
        else if (rects[i].top <= 1 && rects[i].bottom > 1)
            refreshedAfter = true;
    }
    EXPECT_TRUE(refreshedAfter) << "line 1 was not refreshed once done";
    EXPECT_EQ(rects.back().bottom, 100);
    for (int l = 0; l < 100; ++l)
        EXPECT_EQ(Shaded(l), 1) << "line " << l;
}

namespace {

// For its scope, the first `count` thread resumes of the fire's module answer
// failure and leave their threads suspended (the handles are kept, so that a
// test can resume them itself).
class RefusedResumes {
public:
    using ResumeFn = DWORD(WINAPI *)(HANDLE);
    explicit RefusedResumes(int count) {
        left = count;
        refused.clear();
        refusedId = 0;
        real = hook.Real<ResumeFn>();
    }
    ~RefusedResumes() { left = 0; }
    // The id of the first thread refused.
    DWORD RefusedId() const { return refusedId; }
    // Resumes the refused threads for real.
    void ResumeRefused() {
        for (HANDLE h : refused)
            real(h);
        refused.clear();
    }

private:
    static DWORD WINAPI StandIn(HANDLE thread) {
        if (left > 0) {
            --left;
            if (!refusedId)
                refusedId = GetThreadId(thread);
            refused.push_back(thread);
            return DWORD(-1);
        }
        return real(thread);
    }
    static inline ResumeFn real = nullptr;
    static inline int left = 0;
    static inline std::vector<HANDLE> refused;
    static inline DWORD refusedId = 0;
    ModuleImportHook hook{"kernel32.dll", "ResumeThread", reinterpret_cast<void *>(&StandIn)};
};

struct FieldRun {
    FlareRenderer *renderer;
    int workers;
    int shaded;
};

DWORD WINAPI RunField(void *arg) {
    auto *run = static_cast<FieldRun *>(arg);
    run->shaded = RunFieldWorkers(run->renderer, 0, 1, run->workers, RecordLine);
    return 0;
}

}  // namespace

// A worker whose thread cannot be resumed never runs: it is not waited for,
// and its lines go to the workers that run (or to the render thread when
// none does). The field runs on a thread of its own, so that a render that
// waits for the worker fails the test instead of hanging it. (The refused
// threads stay suspended until the process ends.)
TEST_F(Workers, AWorkerThatCannotBeResumedIsNotWaitedFor) {
    const int height = 20;
    for (int refusedCount : {1, 3}) {
        SCOPED_TRACE(refusedCount);
        Make(height);
        FieldRun run{renderer, 3, -1};
        bool ended = false;
        {
            RefusedResumes refusing(refusedCount);
            HANDLE thread = CreateThread(nullptr, 0, RunField, &run, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            ended = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
            if (!ended) {
                refusing.ResumeRefused();
                WaitForSingleObject(thread, INFINITE);
            }
            CloseHandle(thread);
        }
        EXPECT_TRUE(ended) << "the field waited for a worker that never ran";
        EXPECT_EQ(run.shaded, 3 - refusedCount > 0 ? 3 - refusedCount : 1);
        for (int l = 0; l < height; ++l) {
            EXPECT_EQ(log.count[l], 1) << "line " << l;
            EXPECT_EQ(Shaded(l), 1) << "line " << l;
        }
        EXPECT_EQ(PeekNextMsg(renderer->ReplyPort()), kNoMessage);
    }
}

// A worker given up when its resume failed is freed with the field; its
// thread stays. Should anything resume that thread later (any holder of its
// id can), it ends at once without touching the freed worker, and shades no
// line.
TEST_F(Workers, AGivenUpThreadResumedLaterTouchesNothing) {
    const int height = 8;
    Make(height);
    DWORD id = 0;
    {
        RefusedResumes refusing(1);
        EXPECT_EQ(RunFieldWorkers(renderer, 0, 1, 2, RecordLine), 1);
        id = refusing.RefusedId();
    }
    ASSERT_NE(id, 0u);
    // The field's memory goes on being reused meanwhile.
    Make(height);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
    ASSERT_NE(thread, nullptr);
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
    for (int l = 0; l < height; ++l)
        EXPECT_EQ(log.count[l], 0) << "line " << l;
    EXPECT_EQ(PeekNextMsg(renderer->ReplyPort()), kNoMessage);
}
