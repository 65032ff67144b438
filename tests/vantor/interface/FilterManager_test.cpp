/*
 * Drives a FilterParameterManager with recording filters, which write the calls they get into a
 * shared log, and compares that log with the expected order. The manager keeps registered classes
 * apart from the instances made from them: one set serves the preview, another a running render,
 * and registering or unregistering while a set exists changes that set at once. The tests follow
 * both sets from creation to deletion, check that the preview lock is free when a pass ends or a
 * box is up, and file parameter blocks in the host's track view. Answers() scripts what a filter's
 * Execute returns, so it must be filled before the pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingFilter.h"
#include "support/dialog_answerer.h"
#include "host/interface.h"
#include "host/log.h"
#include "host/trackview.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/FilterManager.h"

using namespace recording;

namespace {

// Made-up addresses that are compared and printed but point at no object, so a manager or filter
// that dereferenced one would crash the test.
ScenePreview *const kPreview = reinterpret_cast<ScenePreview *>(0x5C00);
Bitmap *const kRenderMap = reinterpret_cast<Bitmap *>(0xB100);
Bitmap *const kPreviewMap = reinterpret_cast<Bitmap *>(0xB200);

// Runs f on another thread and answers whether it finished: a lock left held
// by this thread would keep it waiting.
template <class F>
bool FinishesOnAnotherThread(F f) {
    // CreateThread takes a plain function pointer, so the callable travels by address through the
    // LPVOID and a static member turns it back into an F.
    struct Call {
        static DWORD WINAPI Run(LPVOID p) {
            (*static_cast<F *>(p))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, Call::Run, &f, 0, nullptr);
    // The ten-second limit turns a deadlock into a false answer instead of a hung test run.
    bool done = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    // f lives in this call's frame, so the thread must not outlive the return.
    if (!done)
        TerminateThread(thread, 1);
    CloseHandle(thread);
    return done;
}

// googletest builds a new fixture for each test, so the manager starts without registrations; the
// log and the answers are shared between tests and need the clearing in SetUp.
class FilterManager : public ::testing::Test {
protected:
    void SetUp() override {
        AddClasses();
        Log().clear();
        Answers().clear();
    }
    // One test changes the host-wide frame length; 160 ticks is what the others count on, as in
    // 4800 / 160 = frame 30.
    void TearDown() override { SetTicksPerFrame(160); }
    // Empties the log as it reads it, so an expectation sees just the calls made since the last
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> log = Log();
        Log().clear();
        return log;
    }
    FilterParameterManager manager;
};

TEST_F(FilterManager, RegistersEachClassOnce) {
    EXPECT_EQ(manager.RegisterFilter(A), 1);
    EXPECT_EQ(manager.RegisterFilter(A), 0);
    EXPECT_EQ(manager.RegisterFilter(D), 1) << "a class the host cannot make registers all the same";
    EXPECT_EQ(manager.NumRegisteredFilter(), 2);
    NewImageFilter *a = manager.CreateFilter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "A");
    // The caller owns what CreateFilter returns.
    delete a;
    // Position 1 is D, registered but impossible to make, and position 2 is past the end; both
    // answer null.
    EXPECT_EQ(manager.CreateFilter(1), nullptr);
    EXPECT_EQ(manager.CreateFilter(2), nullptr);
    EXPECT_EQ(manager.UnRegisterFilter(B), 0);
    EXPECT_EQ(manager.UnRegisterFilter(A), 1);
    EXPECT_EQ(manager.NumRegisteredFilter(), 1);
}

TEST_F(FilterManager, FilterPassRunsInOrderAndReportsTheFirstFailure) {
    // a, b and c are what the three filters return from Execute. 1 goes on to the next filter, 2
    // ends the pass early as a success, and 0 or 3 fails it. The frame in the message is t divided
    // by the ticks per frame, rounded down: 4999 / 200 gives 24, and 159 / 160 gives 0.
    struct Case {
        int a, b, c;
        int ticksPerFrame;
        TimeValue t;
        int result;
        std::vector<std::string> ran;
        std::string logged;
    } cases[] = {
        {1, 1, 1, 160, 0, 1, {"A Execute 0", "B Execute 0", "C Execute 0"}, ""},
        {1, 2, 0, 160, 320, 1, {"A Execute 320", "B Execute 320"}, ""},
        {1, 0, 1, 160, 4800, 0, {"A Execute 4800", "B Execute 4800"}, "Error Executing B in Frame 30"},
        {0, 1, 1, 200, 4999, 0, {"A Execute 4999"}, "Error Executing A in Frame 24"},
        {3, 1, 0, 160, 159, 0, {"A Execute 159", "B Execute 159", "C Execute 159"}, "Error Executing C in Frame 0"},
    };
    Interface *ip = GetCOREInterface();
    // In quiet mode the failure goes to the host's log, which the cases read; otherwise a modal
    // box would stop the test.
    ip->SetQuietMode(TRUE);
    // D holds a position without an instance: the pass goes past it.
    for (Class_ID id : {A, D, B, C})
        manager.RegisterFilter(id);
    // Attaching makes the preview set whose instances the passes below run.
    manager.AttachPreview(kPreview);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logged);
        Answers() = {{"A", c.a}, {"B", c.b}, {"C", c.c}};
        SetTicksPerFrame(c.ticksPerFrame);
        ip->Log()->Clear();
        Log().clear();
        EXPECT_EQ(manager.ExecutePreviewFilters(c.t, kPreview), c.result);
        EXPECT_EQ(Take(), c.ran);
        std::vector<LogRecord> entries = ip->Log()->Entries();
        if (c.logged.empty()) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].type, DWORD(SYSLOG_ERROR));
            EXPECT_EQ(entries[0].text, c.logged);
        }
        EXPECT_TRUE(FinishesOnAnotherThread([&] { manager.MakePreviewSet(); })) << "the preview lock is free";
    }
    // The interface is shared by the whole process, so quiet mode must not leak into later tests.
    ip->SetQuietMode(FALSE);
}

// With a user interface the failure shows in a box, once the preview lock is free.
TEST_F(FilterManager, FilterFailureShowsABoxAfterTheLockIsLeft) {
    manager.RegisterFilter(A);
    manager.RegisterFilter(B);
    manager.AttachPreview(kPreview);
    Answers() = {{"A", FILTER_ERROR}};
    Interface *ip = GetCOREInterface();
    ip->Log()->Clear();
    bool lockFree = false;
    HICON icon = nullptr;
    DialogAnswerer answerer;
    // Runs while ExecutePreviewFilters is still waiting for the box. Unregistering B needs the
    // preview lock, so it finishes only if the pass let go of the lock before showing the box.
    answerer.Act([&](HWND box) {
        lockFree = FinishesOnAnotherThread([&] { manager.UnRegisterFilter(B); });
        icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
        // Posted rather than sent, so the callback does not wait for the box to close.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(manager.ExecutePreviewFilters(4800, kPreview), 0);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Error");
    EXPECT_EQ(answerer.Dialogs()[0].text, "Error Executing A in Frame 30");
    EXPECT_TRUE(lockFree) << "another thread took the preview lock while the box was up";
    EXPECT_EQ(icon, LoadIcon(nullptr, IDI_EXCLAMATION));
    // Two were registered, so one left proves that the other thread's unregistering took effect.
    EXPECT_EQ(manager.NumRegisteredFilter(), 1);
    EXPECT_TRUE(ip->Log()->Entries().empty());
}

TEST_F(FilterManager, FilterRegisteredDuringARenderJoinsIt) {
    manager.RegisterFilter(A);
    // The second argument picks the bitmap: 1 the preview's, 0 the render's. Without a render
    // bitmap GetRenderMap falls back to the preview's.
    manager.SetBitmap(kPreviewMap, 1);
    EXPECT_EQ(manager.GetRenderMap(), kPreviewMap);
    manager.BeginRender(100, 0);
    manager.SetBitmap(kRenderMap, 0);
    EXPECT_TRUE(manager.IsRenderRunning());
    EXPECT_EQ(manager.GetRenderMap(), kRenderMap);
    EXPECT_TRUE(Take().empty()) << "the render set starts empty";

    // The newcomer gets the bitmap before its BeginRender. A, registered before the render began,
    // never joins and stays out of the log.
    manager.RegisterFilter(B);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B SetBitmap " + Ptr(kRenderMap), "B BeginRender 0 0"}));
    manager.SetFrameParams(1, 1, 2, 3, 4);
    manager.ResetRenderFilters();
    manager.SetBitmap(nullptr, 0);
    manager.EndRender(160);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B SetFrameParams 1 1 2 3 4", "B Reset", "B SetBitmap null",
                                                "B EndRender 160", "B deleted"}));
    EXPECT_FALSE(manager.IsRenderRunning());
    EXPECT_FALSE(manager.IsRenderSetMade());
    EXPECT_EQ(manager.GetRenderMap(), kPreviewMap);

    // Unregistered during a render: the instance ends its render and goes.
    manager.BeginRender(0, 0);
    manager.RegisterFilter(C);
    Take();
    EXPECT_EQ(manager.UnRegisterFilter(C), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C EndRender 0", "C deleted"}));
    manager.EndRender(0);
}

TEST_F(FilterManager, UnregisterWhileAttachedDetachesThatFilterOnly) {
    for (Class_ID id : {A, B, C})
        manager.RegisterFilter(id);
    manager.SetBitmap(kPreviewMap, 1);
    manager.AttachPreview(kPreview);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A AttachPreview", "B AttachPreview", "C AttachPreview"}));
    EXPECT_EQ(manager.UnRegisterFilter(B), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B DetachPreview", "B deleted"}));
    manager.ExecutePreviewFilters(0, kPreview);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A Execute 0", "C Execute 0"}));

    // A filter registered while attached is attached with the preview's bitmap.
    manager.RegisterFilter(B);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B SetBitmap " + Ptr(kPreviewMap), "B AttachPreview"}));
    // B comes last because registering it again put it at the end. The whole set is detached
    // before the first instance is deleted.
    manager.DetachPreview(kPreview);
    EXPECT_FALSE(manager.IsPreviewSetMade());
    EXPECT_EQ(Take(), (std::vector<std::string>{"A DetachPreview", "C DetachPreview", "B DetachPreview", "A deleted",
                                                "C deleted", "B deleted"}));
}

TEST_F(FilterManager, PreviewSetLivesWhilePagesAreShownOrThePreviewIsAttached) {
    manager.RegisterFilter(A);
    // Shown pages and an attached preview each hold the set; it goes when both have ended, in
    // whichever order.
    manager.BeginPreview(kPreview, 1);
    manager.AttachPreview(kPreview);
    manager.EndPreview(kPreview, 1);
    EXPECT_TRUE(manager.IsPreviewSetMade());
    manager.BeginPreview(kPreview, 1);
    manager.DetachPreview(kPreview);
    EXPECT_TRUE(manager.IsPreviewSetMade());
    Take();
    // A filter registered while the pages show makes every filter show its pages anew.
    manager.RegisterFilter(B);
    std::vector<std::string> log = Take();
    // Just the last two entries are compared, which leaves open how the old pages are taken down.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"A BeginPreview 1", "B BeginPreview 1"}));
    manager.EndPreview(kPreview, 1);
    EXPECT_FALSE(manager.IsPreviewSetMade());
    EXPECT_EQ(Take(), (std::vector<std::string>{"A EndPreview 1", "B EndPreview 1", "A deleted", "B deleted"}));
}

// Keeps two blocks alive while the track view lets them go, as their filters would.
class Keep : public ReferenceMaker {
public:
    // Must happen in this destructor: dropping references goes through the virtual functions
    // below, which no longer reach this class once the base destructor runs.
    ~Keep() override { DeleteAllRefsFromMe(); }
    ReferenceTarget *held[2] = {nullptr, nullptr};
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return held[i]; }
    void SetReference(int i, RefTargetHandle r) override { held[i] = r; }
};

TEST_F(FilterManager, FilesBlocksInTheTrackView) {
    ITrackViewNode *root = GetCOREInterface()->GetTrackViewRootNode();
    ASSERT_NE(root, nullptr);
    ParameterDesc rows[] = {ParameterDesc(-1, 0, 0, nullptr, 0, 0)};
    ParameterBlock &first = *CreateParameterBlock(0, rows, 1), &second = *CreateParameterBlock(0, rows, 1);
    Keep keep;
    // A reference target may be deleted when its last reference goes, so without these two,
    // replacing or removing a node could destroy a block that is still used below.
    keep.MakeRefByID(FOREVER, 0, &first);
    keep.MakeRefByID(FOREVER, 1, &second);
    EXPECT_EQ(manager.CreateNode("Flare", A, nullptr, 0), 0);
    EXPECT_EQ(manager.GetNode(A), nullptr);
    EXPECT_EQ(manager.CreateNode("Flare", A, &first, TVNODE_APPEND), 1);
    // Filing makes two levels under the same id: the root's item carries the given name, and the
    // node inside it holds the block as "Parameter-Block".
    int item = root->FindItem(A);
    ASSERT_GE(item, 0);
    EXPECT_EQ(root->GetName(item), "Flare");
    ITrackViewNode *node = root->GetNode(item);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(node->FindItem(A)), "Parameter-Block");
    EXPECT_EQ(manager.GetNode(A), &first);
    EXPECT_EQ(manager.CreateNode("Flare", A, &second, 0), 1) << "already filed";
    EXPECT_EQ(manager.GetNode(A), &first);

    // Replacing answers 0 when the block is already the one filed or the id has no node.
    EXPECT_EQ(manager.ReplaceNode(A, &first), 0);
    EXPECT_EQ(manager.ReplaceNode(B, &second), 0);
    EXPECT_EQ(manager.ReplaceNode(A, &second), 1);
    EXPECT_EQ(manager.GetNode(A), &second);
    EXPECT_EQ(node->NumItems(), 1);

    Desc desc("Glare", B);
    EXPECT_EQ(manager.CreateNode(&desc, &first, 0), 1);
    EXPECT_EQ(root->GetName(0), "Glare") << "at the position asked for, named by the descriptor";
    EXPECT_EQ(manager.CreateNode(static_cast<ClassDesc *>(nullptr), &first, 0), 0);

    EXPECT_EQ(manager.RemoveNode(A), 1);
    EXPECT_EQ(manager.GetNode(A), nullptr);
    EXPECT_EQ(manager.RemoveNode(A), 0);
    // The root belongs to the host, so both nodes are taken out again.
    EXPECT_EQ(manager.RemoveNode(B), 1);
}

}  // namespace
