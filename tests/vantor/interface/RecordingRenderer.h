// A renderer for the tests: it writes each call into the recording log ("R open
// 1 320", "R render 320") and answers as told; Render runs an optional action
// first, so a test can look at the render from inside it.
#pragma once

#include <functional>
#include <string>

#include "RecordingFilter.h"
#include "host/render.h"

namespace recording {

class Renderer_ : public Renderer {
public:
    std::string GetClassName() override { return "Recording Renderer"; }
    Class_ID ClassID() override { return Class_ID(0x7E57AAAA, 2); }
    int Open(INode *, INode *, ViewParams *, RendParams &rp, HWND, DefaultLight *, int) override {
        Log().push_back("R open " + std::to_string(rp.rendType) + " " + std::to_string(rp.firstFrame));
        return openAnswer;
    }
    int Render(TimeValue t, Bitmap *bm, FrameRendParams &frp, HWND, RendProgressCallback *, ViewParams *) override {
        if (during)
            during(frp);
        Log().push_back("R render " + std::to_string(t));
        return renderAnswer;
    }
    void Close(HWND) override { Log().push_back("R close"); }
    RendParamDlg *CreateParamDialog(IRendParams *, BOOL prog) override {
        Log().push_back("R dialog " + std::to_string(prog));
        return nullptr;
    }
    void ResetParams() override { Log().push_back("R reset"); }
    RefTargetHandle Clone(RemapDir &) override { return new Renderer_; }

    int openAnswer = 1, renderAnswer = 1;
    std::function<void(FrameRendParams &)> during;
};

}  // namespace recording
