// The render effect's whole pass over a rendered frame of a fire scene: the
// fields, an abort, and two renders of one effect at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "quillflare/render/FlareWorker.h"
#include "tests/quillflare/FireScene.h"

namespace {

// Lines shaded per bitmap, counted from the worker threads.
struct ShadedLines {
    Bitmap *bitmap = nullptr;
    LONG count[256] = {};
};
ShadedLines *shaded[2] = {nullptr, nullptr};
int holdFrom = 1 << 30;  // lines of the first field from here on wait for their worker's abort

void CountLine(RenderWorker *worker, RowSample *, int line) {
    if (line >= holdFrom && line % 2 == 1)
        for (int i = 0; i < 10000 && worker->EndLine() != 0; ++i)
            Sleep(1);
    for (ShadedLines *s : shaded)
        if (s && s->bitmap == worker->bitmap)
            InterlockedIncrement(&s->count[line]);
}

class AbortOnce : public CheckAbortCallback {
public:
    BOOL Check() override { return FALSE; }
    BOOL Progress(int done, int total) override {
        lines.push_back(done);
        if (!aborted && done >= abortAt)
            return aborted = TRUE;
        return FALSE;
    }
    void SetTitle(const char *) override {}
    std::vector<int> lines;
    int abortAt = 1 << 30;
    BOOL aborted = FALSE;
};

class FireRender : public FireScene {
protected:
    void TearDown() override {
        shaded[0] = shaded[1] = nullptr;
        holdFrom = 1 << 30;
        FireScene::TearDown();
    }
};

}  // namespace

// Fields, odd field first: an abort in the first field stops it after the
// line in progress; the second field is still rendered, every even line once.
TEST_F(FireRender, AnAbortEndsOnlyItsField) {
    GetCOREInterface()->SetRenderProcessors(1);
    Bitmap *bm = RenderFrame(10);
    FlareEffect *effect = SceneEffect();
    ASSERT_NE(effect, nullptr);
    RenderInfo *ri = bm->GetRenderInfo();
    ri->fieldRender = TRUE;
    ri->fieldOdd = TRUE;
    ri->renderTime[1] = ri->renderTime[0];
    ri->worldToCam[1] = ri->worldToCam[0];
    ri->camToWorld[1] = ri->camToWorld[0];

    ShadedLines lines;
    lines.bitmap = bm;
    shaded[0] = &lines;
    holdFrom = 5;
    effect->Renderer().rowShader = CountLine;
    AbortOnce cb;
    cb.abortAt = 3;
    effect->Apply(ri->renderTime[0], bm, nullptr, &cb);
    effect->Renderer().rowShader = nullptr;

    for (int l = 0; l < bm->Height(); ++l) {
        // Lines 1 and 3 were reported before the abort; 5 was held until it.
        int expected = l % 2 == 0 || l <= 3 ? 1 : 0;
        if (l == 5)
            EXPECT_LE(lines.count[l], 1);
        else
            EXPECT_EQ(lines.count[l], expected) << "line " << l;
    }
    ASSERT_FALSE(cb.lines.empty());
    EXPECT_EQ(cb.lines.front(), 1) << "the odd field comes first";
    EXPECT_EQ(cb.lines.back(), bm->Height() - 2) << "the even field runs to its end";
    bm->DeleteThis();
}

// The scene preview's thread and a render can apply one effect at once; each
// bitmap gets its own lines, every one exactly once.
TEST_F(FireRender, TwoRendersOfOneEffectAtOnce) {
    GetCOREInterface()->SetRenderProcessors(2);
    Bitmap *bms[2] = {RenderFrame(10), RenderFrame(10)};
    FlareEffect *effect = SceneEffect();
    ASSERT_NE(effect, nullptr);
    ShadedLines lines[2];
    for (int i = 0; i < 2; ++i) {
        lines[i].bitmap = bms[i];
        shaded[i] = &lines[i];
    }
    effect->Renderer().rowShader = CountLine;
    struct Job {
        FlareEffect *effect;
        Bitmap *bm;
        int rounds;
    } jobs[2] = {{effect, bms[0], 3}, {effect, bms[1], 3}};
    auto run = [](void *p) WINAPI -> DWORD {
        Job *job = static_cast<Job *>(p);
        for (int i = 0; i < job->rounds; ++i)
            job->effect->Apply(0, job->bm, nullptr, nullptr);
        return 0;
    };
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, run, &jobs[i], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE h : threads)
        CloseHandle(h);
    effect->Renderer().rowShader = nullptr;
    for (int i = 0; i < 2; ++i)
        for (int l = 0; l < bms[i]->Height(); ++l)
            EXPECT_EQ(lines[i].count[l], 3) << "bitmap " << i << " line " << l;
    for (Bitmap *bm : bms)
        bm->DeleteThis();
}
