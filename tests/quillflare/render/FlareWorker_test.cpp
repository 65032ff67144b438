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
    EXPECT_EQ(bands, (std::vector<std::vector<LONG>>{{0, 0, 4, 0}, {0, 0, 4, 40}, {0, 40, 4, 80}, {0, 80, 4, 99}}));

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
