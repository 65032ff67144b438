// The particle system's rollups opened and closed (the rollup tests'
// fixture): opening may leave a page or its handler out without memory, but
// the close leaves none behind, and opened again with memory back every page
// is there.
#include "AllocSweep.h"
#include "tests/quillstorms/RollupFixture.h"

namespace {

struct SweptRollups : RollupScene {
    void TestBody() override {}
};

// Which pages are up, with their handlers, and the host's rollup count.
std::string Pages() {
    std::string out;
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        out += SweptRollups::Map(i) ? (SweptRollups::Page(i) ? "P" : "m") : "-";
    return out + (QuillstormsRollups::mainDlg ? " main" : "") + (QuillstormsRollups::loadSaveDlg ? " load/save" : "");
}

}  // namespace

ALLOC_SCENARIO(ParticleRollups) {
    SweptRollups s;
    s.SetUp();
    QuillstormsObject *o = s.System("storm");
    // What opens, and what is left after the close: none of it.
    run.Op(
        "open and close the rollups",
        [&](std::string &out) {
            s.Open(o);
            run.Unarmed([&] { out = "open: " + Pages(); });
            s.Close(o);
            run.Unarmed([&] { out += ", closed: " + Pages(); });
            return true;
        },
        nullptr, AllocRun::kMayDoLess);
    s.TearDown();
}
