// Whole frames through the fire render effect: the host's default scene at
// 640 x 480 with an explosion system of about 200 and 2,000 live particles
// drawn as fire, shaded by 1, 2, 4 and 8 workers. The gathering (serial) and
// the workers' shading are timed apart; the baseline is the same scene
// rendered without fire in the same run. Every worker count must give the
// image of one worker, pixel for pixel. Beside the speed-ups it prints the
// processors' time over the wall time while shading (how many processors the
// workers really had) and how evenly the interleaved lines share out the
// work, from each line's time in one worker.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/classdesc.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/renderinfo.h"
#include "quillflare/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/FlareObject.h"
#include "quillflare/FlareParams.h"
#include "quillflare/FlareRenderGlobals.h"
#include "quillflare/FlareWorker.h"
#include "quillflare/PartExpl.h"
#include "quillflare/PartExplParams.h"
#include "quillflare/SceneLists.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/MsgPort.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

const int kWidth = 640, kHeight = 480, kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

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

Scene BuildFireScene(int count) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    Scene s;
    s.camera = BuildDefaultScene(ip).camera;
    s.bomb = static_cast<ABombObject *>(GetABombObjectDesc()->Create(0));
    INode *bombNode = ip->CreateObjectNode(s.bomb);
    bombNode->SetNodeTM(0, TransMatrix(Point3(0.0f, -40.0f, 2.0f)));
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

// The processor time this process has used so far, on all its threads.
double ProcessSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME &f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) * 1e-7; };
    return seconds(kernel) + seconds(user);
}

struct Phases {
    double gather = 0, shade = 0, shadeCpu = 0;
    int blobs = 0;
};

// The time each line's shading took, kept by a shader that wraps the
// render's own; each entry is written by the one worker that shades the line.
std::vector<double> lineSeconds;

void TimedShade(RenderWorker *worker, RowSample *row, int line) {
    auto start = std::chrono::steady_clock::now();
    ShadeRowBlobs(worker, row, line);
    lineSeconds[size_t(line)] = Seconds(start);
}

// How evenly the interleaved split shares out lines of these costs among n
// workers: the busiest worker's share of the work times n (1 is even).
double SplitImbalance(const std::vector<double> &cost, int n) {
    std::vector<double> load(size_t(n), 0.0);
    double total = 0.0;
    for (size_t l = 0; l < cost.size(); ++l) {
        load[l % size_t(n)] += cost[l];
        total += cost[l];
    }
    return total > 0.0 ? *std::max_element(load.begin(), load.end()) * n / total : 1.0;
}

// One pass of the effect over bm as its Render runs it, timing the serial
// gathering (cluster setup and blob list) apart from the workers' shading.
Phases ShadeFrame(FlareEffect *effect, Bitmap *bm, int workers, RowShader shader = ShadeRowBlobs) {
    FlareRenderer &r = effect->Renderer();
    r.renderGlobals = effect->GetRenderGlobals();
    r.bitmap = bm;
    r.renderInfo = bm->GetRenderInfo();
    r.width = kWidth;
    r.height = kHeight;
    r.invAspect = 1.0f / bm->Aspect();
    r.field = 0;
    r.fieldRender = 0;
    r.firstLine = 0;
    r.refreshRect[2] = kWidth;
    r.time = r.renderInfo->renderTime[0];
    Phases p;
    auto start = std::chrono::steady_clock::now();
    r.SetupClusters(r.time, 0);
    Interval valid = FOREVER;
    r.BuildBlobList(r.time, valid);
    p.gather = Seconds(start);
    for (ListNode *n = r.blobs.head; n && n->succ; n = n->succ)
        ++p.blobs;
    start = std::chrono::steady_clock::now();
    double cpu = ProcessSeconds();
    RunFieldWorkers(&r, 0, 1, workers, shader);
    p.shade = Seconds(start);
    p.shadeCpu = ProcessSeconds() - cpu;
    r.EndFrame(r.time);
    r.bitmap = nullptr;
    r.renderInfo = nullptr;
    return p;
}

}  // namespace

int main() {
    RegisterClasses();
    Interface *ip = GetCOREInterface();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf("fire render effect, %d x %d, default scene, %lu processors\n", kWidth, kHeight,
                info.dwNumberOfProcessors);
    bool identical = true;
    for (int count : {200, 2000}) {
        Scene s = BuildFireScene(count);
        const TimeValue t = 30 * GetTicksPerFrame();
        Bitmap *bm = NewBitmap();

        // The baseline: the scene render without fire (the effect switched off).
        ip->QuickRender(t, bm, s.camera);  // puts the effect into the scene
        FlareEffect *effect = SceneEffect();
        if (!effect) {
            std::printf("no render effect in the scene\n");
            return 1;
        }
        effect->SetActive(FALSE);
        double plain = 1e30;
        for (int i = 0; i < kRounds; ++i) {
            auto start = std::chrono::steady_clock::now();
            ip->QuickRender(t, bm, s.camera);
            plain = std::min(plain, Seconds(start));
        }
        Saved saved;
        saved.Take(bm);
        effect->SetActive(TRUE);

        // The lines' costs in one worker, and what they make of the split.
        lineSeconds.assign(size_t(kHeight), 0.0);
        saved.Put(bm);
        ShadeFrame(effect, bm, 1, TimedShade);
        const double split[3] = {SplitImbalance(lineSeconds, 2), SplitImbalance(lineSeconds, 4),
                                 SplitImbalance(lineSeconds, 8)};
        std::printf(
            "%5d blobs: the busiest of 2, 4, 8 workers gets %.3f, %.3f, %.3f of an even share of the lines' "
            "work (speed-up at most %.2f, %.2f, %.2f)\n",
            count, split[0], split[1], split[2], 2 / split[0], 4 / split[1], 8 / split[2]);

        std::vector<BMM_Color_64> oneWorker;
        double shadeOne = 0;
        for (int workers : {1, 2, 4, 8}) {
            Phases best;
            best.gather = best.shade = 1e30;
            for (int i = 0; i < kRounds; ++i) {
                saved.Put(bm);
                Phases p = ShadeFrame(effect, bm, workers);
                best.gather = std::min(best.gather, p.gather);
                if (p.shade < best.shade)
                    best.shade = p.shade, best.shadeCpu = p.shadeCpu;
                best.blobs = p.blobs;
            }
            std::vector<BMM_Color_64> image(bm->Storage()->Pixels(),
                                            bm->Storage()->Pixels() + size_t(kWidth) * kHeight);
            if (workers == 1) {
                oneWorker = image;
                shadeOne = best.shade;
                std::string png = BesideProgram("fire_effect_" + std::to_string(count) + ".png");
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
            if (workers == 1) {
                // With "Affect to Z" every blob a pixel's ray enters is shaded,
                // also those behind the surface; the colours are the same.
                effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 1);
                saved.Put(bm);
                Phases all = ShadeFrame(effect, bm, 1);
                effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 0);
                bool same =
                    !std::memcmp(bm->Storage()->Pixels(), oneWorker.data(), oneWorker.size() * sizeof(BMM_Color_64));
                identical = identical && same;
                std::printf("%5d blobs, 1 worker, every entered blob shaded (Affect to Z): shading %.3f s, %s\n",
                            best.blobs, all.shade, same ? "the same image" : "A DIFFERENT IMAGE");
            }
            std::printf(
                "%5d blobs, %d worker(s): scene %.3f s, gathering %.4f s, shading %.3f s "
                "(speed-up %.2f, processor time %.2f x the wall time), frame %.2f x the scene without fire\n",
                best.blobs, workers, plain, best.gather, best.shade, shadeOne / best.shade, best.shadeCpu / best.shade,
                frame / plain);
        }
        bm->DeleteThis();
    }
    std::printf(identical ? "every worker count gives the one-worker image\n"
                          : "IMAGES DIFFER between worker counts or depth settings\n");
    ip->ResetScene();
    return identical ? 0 : 1;
}
