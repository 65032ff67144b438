// Whole frames through the fire render effect: the host's default scene (640
// x 480 unless --size WxH says otherwise) with an explosion system of about
// 200 and 2,000 live particles (--blobs N,M,... for others) drawn as fire,
// shaded by 1, 2, 4 and 8 workers. Two scenes: the explosion above the ground,
// where its fire is seen ("seen"), and on the ground, where most of its blobs
// lie under the ground and are skipped after their ray test ("hidden"). The
// gathering (serial) and the workers' shading are timed apart with the
// high-resolution counter; the baseline is the same scene rendered without
// fire in the same run. Every worker count must give the image of one worker,
// pixel for pixel. Beside each figure it prints the processor time the
// process got while shading and how many processors that is; for the shared
// lines it prints the busiest worker's share of the shading against an even
// share, and where the rest of the wall time went (starting and joining the
// threads, the time between one line and the next of a worker).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"

#include "host/bitmap.h"
#include "host/classdesc.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/FlareWorker.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"
#include "quillflare/render/SceneLists.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/MsgPort.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

int kWidth = 640, kHeight = 480;
const int kRounds = 3;

void RegisterClasses() {
    for (ClassDesc *cd :
         {GetParameterBlockRefClassDesc(), GetParameterBlockClassDesc(), GetRefTargetParameterClassDesc(),
          GetTexmapParameterClassDesc(), GetColorTexmapParameterClassDesc(), GetMaterialParameterClassDesc(),
          GetOldParameterBlockClassDesc(), GetKTZBoolClassDesc()})
        GetClassDirectory().AddClass(cd);
    int n = RebuildFlareClassTable();
    for (int i = 0; i < n; ++i)
        GetClassDirectory().AddClass(FlareClassTableEntry(i));
}

struct Scene {
    INode *camera = nullptr;
    ABombObject *bomb = nullptr;
    FlareObject *helper = nullptr;
};

// Heights of the explosion's centre: above the ground, and on it.
const float kSeenHeight = 60.0f, kHiddenHeight = 2.0f;

Scene BuildFireScene(int count, float height) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    Scene s;
    s.camera = BuildDefaultScene(ip).camera;
    s.bomb = static_cast<ABombObject *>(GetABombObjectDesc()->Create(0));
    INode *bombNode = ip->CreateObjectNode(s.bomb);
    bombNode->SetNodeTM(0, TransMatrix(Point3(0.0f, -40.0f, height)));
    IParamBlock *pb = s.bomb->GetParamBlock();
    pb->SetValue(ABOMB_FIRE, 0, 1);
    pb->SetValue(ABOMB_SIZE, 0, 12.0f);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 1);
    pb->SetValue(ABOMB_VIEWPORT_COUNT, 0, count);
    pb->SetValue(ABOMB_RENDER_COUNT, 0, count);
    s.helper = static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID));
    INode *helperNode = ip->CreateObjectNode(s.helper);
    bombNode->AttachChild(helperNode, 0);
    s.helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    return s;
}

FlareEffect *SceneEffect() {
    return static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0));
}

// A file in the folder of this program (the build's bin folder).
std::string BesideProgram(const std::string &name) {
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n < MAX_PATH ? n : 0);
    size_t slash = dir.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + name;
}

Bitmap *NewBitmap() {
    BitmapInfo bi;
    bi.SetWidth(kWidth);
    bi.SetHeight(kHeight);
    return TheManager->Create(bi);
}

// What a scene render left: the pixels and the channels the effect writes (Z,
// and the background behind anti-aliased edges), put back before each shading
// run so that every run shades the same image.
struct Saved {
    std::vector<BMM_Color_64> pixels;
    std::vector<float> z;
    std::vector<unsigned char> bg;
    void Take(Bitmap *bm) {
        pixels.assign(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kWidth) * kHeight);
        ULONG type;
        const float *zc = static_cast<const float *>(bm->GetChannel(BMM_CHAN_Z, type));
        z.assign(zc, zc + size_t(kWidth) * kHeight);
        const unsigned char *bc = static_cast<const unsigned char *>(bm->GetChannel(BMM_CHAN_BG, type));
        bg.assign(bc, bc + size_t(kWidth) * kHeight * 3);
    }
    void Put(Bitmap *bm) const {
        std::memcpy(bm->Storage()->Pixels(), pixels.data(), pixels.size() * sizeof(BMM_Color_64));
        ULONG type;
        std::memcpy(bm->GetChannel(BMM_CHAN_Z, type), z.data(), z.size() * sizeof(float));
        std::memcpy(bm->GetChannel(BMM_CHAN_BG, type), bg.data(), bg.size());
    }
};

struct Phases {
    double gather = 0, shade = 0, shadeCpu = 0;
    int blobs = 0;
};

// When each line's shading began and ended and on which thread, kept by a
// shader that wraps the render's own; each entry is written by the one
// worker that shades the line.
struct LineTime {
    double start = 0, end = 0;
    DWORD thread = 0;
};
std::vector<LineTime> lineTimes;

void TimedShade(RenderWorker *worker, RowSample *row, int line) {
    LineTime &t = lineTimes[size_t(line)];
    t.thread = GetCurrentThreadId();
    t.start = bench::CounterSeconds();
    ShadeRowBlobs(worker, row, line);
    t.end = bench::CounterSeconds();
}

// Where a timed field's wall time went, from its lines' times.
struct Split {
    double busiest = 1;  // the busiest worker's shading time over an even share
    double shading = 0;  // all workers' shading time over workers x wall time
    double start = 0;    // from the call until the last worker's first line, over the wall time
    double end = 0;      // from the first worker's last line until the return, over the wall time
    double between = 0;  // the workers' time between their lines, over workers x wall time
};

Split SplitOf(double begin, double finish, int workers) {
    std::map<DWORD, std::vector<const LineTime *>> byThread;
    double total = 0;
    for (const LineTime &t : lineTimes)
        if (t.thread) {
            byThread[t.thread].push_back(&t);
            total += t.end - t.start;
        }
    Split s;
    const double wall = finish - begin;
    if (byThread.empty() || wall <= 0 || total <= 0)
        return s;
    double busiest = 0, lastFirst = begin, firstLast = finish, between = 0;
    for (auto &entry : byThread) {
        std::vector<const LineTime *> &lines = entry.second;
        std::sort(lines.begin(), lines.end(), [](const LineTime *a, const LineTime *b) { return a->start < b->start; });
        double own = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            own += lines[i]->end - lines[i]->start;
            if (i > 0)
                between += lines[i]->start - lines[i - 1]->end;
        }
        busiest = std::max(busiest, own);
        lastFirst = std::max(lastFirst, lines.front()->start);
        firstLast = std::min(firstLast, lines.back()->end);
    }
    s.busiest = busiest * workers / total;
    s.shading = total / (workers * wall);
    s.start = (lastFirst - begin) / wall;
    s.end = (finish - firstLast) / wall;
    s.between = between / (workers * wall);
    return s;
}

// One pass of the effect over bm as its Render runs it, timing the serial
// gathering (cluster setup and blob list) apart from the workers' shading.
Phases ShadeFrame(FlareEffect *effect, Bitmap *bm, int workers, RowShader shader = ShadeRowBlobs,
                  Split *split = nullptr) {
    FlareRenderer &r = effect->Renderer();
    r.renderGlobals = effect->GetRenderGlobals();
    r.bitmap = bm;
    r.BeginPass();
    Phases p;
    bench::Stopwatch watch;
    r.SetupClusters(r.time, 0);
    Interval valid = FOREVER;
    r.BuildBlobList(r.time, valid);
    p.gather = watch.Wall();
    for (ListNode *n = r.blobs.head; n && n->succ; n = n->succ)
        ++p.blobs;
    if (split)
        lineTimes.assign(size_t(kHeight), LineTime());
    watch.Restart();
    const double begin = bench::CounterSeconds();
    RunFieldWorkers(&r, 0, 1, workers, split ? TimedShade : shader);
    const double finish = bench::CounterSeconds();
    p.shade = watch.Wall();
    p.shadeCpu = watch.Cpu();
    if (split)
        *split = SplitOf(begin, finish, workers);
    r.EndFrame(r.time);
    r.EndPass();
    r.bitmap = nullptr;
    return p;
}

struct Options {
    std::vector<int> counts = {200, 2000};
    bool seen = true, hidden = true;
    std::string dump;  // --dump PREFIX: the one-worker images' 16-bit pixels go to PREFIX_<scene>_<count>.raw
};
Options options;

bool ParseOptions(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--blobs" && i + 1 < argc) {
            o->counts.clear();
            for (char *p = argv[++i]; *p;) {
                int n = int(std::strtol(p, &p, 10));
                if (n <= 0)
                    return false;
                o->counts.push_back(n);
                if (*p == ',')
                    ++p;
                else if (*p)
                    return false;
            }
        } else if (a == "--size" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 8 || h < 8 || w > 8192 || h > 8192)
                return false;
            kWidth = w, kHeight = h;
        } else if (a == "--dump" && i + 1 < argc) {
            o->dump = argv[++i];
        } else if (a == "--seen") {
            o->seen = true, o->hidden = false;
        } else if (a == "--hidden") {
            o->seen = false, o->hidden = true;
        } else {
            return false;
        }
    }
    return !o->counts.empty();
}

// One scene at one blob count: the baseline, then 1, 2, 4 and 8 workers.
bool RunScene(const char *what, float height, int count) {
    Interface *ip = GetCOREInterface();
    bool identical = true;
    Scene s = BuildFireScene(count, height);
    const TimeValue t = 30 * GetTicksPerFrame();
    Bitmap *bm = NewBitmap();

    // The baseline: the scene render without fire (the effect switched off).
    ip->QuickRender(t, bm, s.camera);  // puts the effect into the scene
    FlareEffect *effect = SceneEffect();
    if (!effect) {
        std::printf("no render effect in the scene\n");
        bm->DeleteThis();
        return false;
    }
    effect->SetActive(FALSE);
    double plain = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        bench::Stopwatch watch;
        ip->QuickRender(t, bm, s.camera);
        plain = std::min(plain, watch.Wall());
    }
    Saved saved;
    saved.Take(bm);
    effect->SetActive(TRUE);

    std::vector<BMM_Color_64> oneWorker;
    double shadeOne = 0, cpuOne = 0;
    int rounds = kRounds;
    for (int workers : {1, 2, 4, 8}) {
        Phases best;
        best.gather = best.shade = 1e30;
        for (int i = 0; i < rounds; ++i) {
            saved.Put(bm);
            Phases p = ShadeFrame(effect, bm, workers);
            best.gather = std::min(best.gather, p.gather);
            if (p.shade < best.shade)
                best.shade = p.shade, best.shadeCpu = p.shadeCpu;
            best.blobs = p.blobs;
        }
        std::vector<BMM_Color_64> image(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kWidth) * kHeight);
        if (workers == 1) {
            oneWorker = image;
            shadeOne = best.shade;
            cpuOne = best.shadeCpu;
            // Frames of seconds each are timed once: the best of three buys little there.
            if (best.shade > 2.0)
                rounds = 1;
            if (!options.dump.empty()) {
                std::string raw = options.dump + "_" + what + "_" + std::to_string(count) + ".raw";
                if (FILE *f = std::fopen(raw.c_str(), "wb")) {
                    std::fwrite(image.data(), sizeof(BMM_Color_64), image.size(), f);
                    std::fclose(f);
                }
            }
            std::string png = BesideProgram(std::string("fire_effect_") + what + "_" + std::to_string(count) + ".png");
            if (WriteBitmapPng(bm, png.c_str()))
                std::printf("one worker's image: %s\n", png.c_str());
        } else if (std::memcmp(image.data(), oneWorker.data(), image.size() * sizeof(BMM_Color_64))) {
            identical = false;
            int n = 0;
            for (size_t i = 0; i < image.size(); ++i)
                n += std::memcmp(&image[i], &oneWorker[i], sizeof(BMM_Color_64)) != 0;
            std::printf("  %d pixels differ from the one-worker image\n", n);
        }
        double frame = plain + best.gather + best.shade;
        if (workers == 1 && height == kHiddenHeight) {
            // With "Affect to Z" every blob a pixel's ray enters is shaded,
            // also those behind the surface; the colours are the same.
            effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 1);
            saved.Put(bm);
            Phases all = ShadeFrame(effect, bm, 1);
            effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 0);
            bool same =
                !std::memcmp(bm->Storage()->Pixels(), oneWorker.data(), oneWorker.size() * sizeof(BMM_Color_64));
            identical = identical && same;
            std::printf("%-6s %5d blobs, 1 worker, every entered blob shaded (Affect to Z): shading %.3f s, %s\n",
                        what, best.blobs, all.shade, same ? "the same image" : "A DIFFERENT IMAGE");
        }
        // On a shared machine the wall-time speed-up says as much about the
        // other programs as about the workers. Scaled by the processors
        // obtained it is one worker's processor time over these workers'
        // (1: they spend no more on the frame than one worker), printed as a
        // share of N; the lines' shares and waits follow on the next line.
        const double obtained = best.shadeCpu / best.shade;
        const double scaled = best.shadeCpu > 0 ? workers * cpuOne / best.shadeCpu : 0.0;
        std::printf(
            "%-6s %5d blobs, %d worker(s): scene %.3f s, gathering %.4f s, shading %.4f s wall, %.4f s processor "
            "(%.2f processors obtained), speed-up %.2f, %.2f x N scaled by the processors obtained, frame %.2f x "
            "the scene without fire\n",
            what, best.blobs, workers, plain, best.gather, best.shade, best.shadeCpu, obtained, shadeOne / best.shade,
            workers > 0 ? scaled / workers : 0.0, frame / plain);
        if (workers > 1) {
            // One more run with every line timed: the shares and the overheads.
            Split sp;
            saved.Put(bm);
            ShadeFrame(effect, bm, workers, ShadeRowBlobs, &sp);
            std::printf(
                "         busiest worker %.3f of an even share; of the workers' wall time: shading %.3f, "
                "until the last worker began %.3f, after the first finished %.3f, between lines %.4f\n",
                sp.busiest, sp.shading, sp.start, sp.end, sp.between);
        }
    }
    bm->DeleteThis();
    return identical;
}

}  // namespace

int main(int argc, char **argv) {
    Options &o = options;
    if (!ParseOptions(argc, argv, &o)) {
        std::printf("usage: bench_fire_effect [--blobs N[,N...]] [--size WxH] [--seen | --hidden] [--dump PREFIX]\n");
        return 2;
    }
    RegisterClasses();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("fire render effect, %d x %d, default scene, %lu processors\n", kWidth, kHeight,
                info.dwNumberOfProcessors);
    bench::Stopwatch whole;
    bool identical = true;
    for (int count : o.counts) {
        if (o.seen)
            identical = RunScene("seen", kSeenHeight, count) && identical;
        if (o.hidden)
            identical = RunScene("hidden", kHiddenHeight, count) && identical;
    }
    std::printf(identical ? "every worker count gives the one-worker image\n"
                          : "IMAGES DIFFER between worker counts or depth settings\n");
    bench::PrintObtained("whole run", whole);
    GetCOREInterface()->ResetScene();
    return identical ? 0 : 1;
}
