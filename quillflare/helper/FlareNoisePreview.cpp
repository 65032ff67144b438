/*
 * Draws the noise preview on a worker thread that the dialog commands through one port for
 * requests and one for answers. A requester blocks until its answer arrives, so the worker has to
 * answer each request once, including those it does not know or cannot draw. Draw copies the
 * settings, answers, and then shades pixel by pixel from the copy, polling for newer requests
 * before each row. The ports must outlive the thread, so Close ends the thread before it deletes
 * them.
 */
#include "quillflare/helper/FlareNoisePreview.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/bitmap.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/shade/FlareTumultNoise.h"
#include "resources/quillflare/resource.h"
#include "vantor/core/Gradient.h"

namespace {

// The picture keeps this much of the control's client area free on every side.
const int kInset = 2;

// One channel in [0, 1] as the display shows it: truncated to 8 bits, then
// through the display gamma table, whose index is a 16-bit value shifted by 3.
BYTE Shown(float c) {
    int v = int(c * 255.0f);
    v = std::min(std::max(v, 0), 255);
    // The factor 257 spreads 0 to 255 over the full 16 bits: 255 becomes 65535, and an input of
    // 0.5 is truncated to 127 and becomes 32639.
    return gammaMgr.DisplayGammaCorrect(WORD(v * 257));
}

// What a picture is drawn with: the values of the look block at one time,
// the gradients copied.
struct PreviewLook {
    AColorGradient particle, color;
    int fractalType = 0, colorOn = 0, chessOn = 0;
    float intensity = 1, k = 1, peakBlend = 0, detail = 1, phase = 0, density = 1, expBlend = 0;
    Color previewColor;

    void Read(ParameterBlock *b, TimeValue t) {
        Interval valid = FOREVER;
        b->GetValue(PID_PARTICLE_GRADIENT, t, &particle, valid);
        b->GetValue(PID_TUMULT_COLOR, t, &color, valid);
        fractalType = b->GetInt(PID_FRACTAL_TYPE, t);
        intensity = b->GetFloat(PID_INTENSITY, t);
        float scale = b->GetFloat(PID_SCALE, t);
        // Converts pixels to noise coordinates. A scale of 1 gives 0.1, so ten pixels span one
        // noise unit, and a larger scale gives coarser noise. The small substitute keeps a zero or
        // negative scale from dividing by zero or mirroring the noise.
        k = 0.1f / (scale <= 0.0f ? 0.0001f : scale);
        peakBlend = b->GetFloat(PID_PEAK_BLEND, t);
        detail = b->GetFloat(PID_DETAIL, t);
        phase = b->GetFloat(PID_PHASE, t);
        density = b->GetFloat(PID_DENSITY, t);
        expBlend = b->GetFloat(PID_EXP_BLEND, t);
        colorOn = b->GetInt(PID_TUMULT_COLOR_ON, t);
        chessOn = b->GetInt(PID_CHESS_ON, t);
        previewColor = b->GetColor(PID_PREVIEW_COLOR, t);
    }

    // The blob's colour and density at (dx, dy) from the centre of a disc of radius r.
    float Shade(float dx, float dy, float r, Color &colour) {
        float d = std::sqrt(dx * dx + dy * dy);
        // This return also covers a radius of zero or less, so the division by r below cannot be
        // by zero.
        if (r - d <= 0.0f)
            return 0.0f;
        // The factor a softens the last pixel of the rim: with r = 50 and d = 49.6 it is 0.4. The
        // gradients are read at u, which is 0 at the centre and nears 1 at the rim.
        float a = std::min(r - d, 1.0f), u = d / r;
        colour = particle.GetColor(u);
        float alpha = particle.GetAlpha(u);
        float v = TumultNoise(fractalType, Point3(dx * k, dy * k, 0.0f), peakBlend, phase, detail);
        float dens;
        if (colorOn) {
            // The noise colour is laid over the particle colour with weight w, capped at 1 so that
            // 1 - w cannot go negative. The densities combine as two coverages: w = 0.5 and a
            // gradient alpha of 0.5 give 1 - 0.5 * 0.5 = 0.75 of the particle alpha.
            float w = std::min(v * density, 1.0f);
            colour = colour * (1.0f - w) + color.GetColor(1.0f - v) * (w * intensity);
            dens = alpha * (1.0f - (1.0f - color.GetAlpha(1.0f - w)) * (1.0f - w));
        } else {
            // Here the noise picks the colour, replacing the one read at the radius; only the
            // alpha still follows the distance from the centre.
            colour = particle.GetColor(1.0f - v) * intensity;
            dens = v * density * alpha;
        }
        // The falloff is 1 at the centre and exp(-expBlend) at the rim, about 0.14 for a blend of
        // 2.
        if (expBlend != 0.0f)
            dens *= std::exp(-u * expBlend);
        return std::min(std::max(dens * a, 0.0f), 1.0f);
    }
};

}  // namespace

TumultPreviewDlg::TumultPreviewDlg(FlareObject *h)
    : chessColors{Color(0.03f, 0.58f, 0.15f), Color(0.59f, 0.03f, 0.03f), Color(0.055f, 0.03f, 0.52f),
                  Color(0.59f, 0.59f, 0.59f), Color(0.0f, 0.0f, 0.0f)},
      helper(h) {}

TumultPreviewDlg::~TumultPreviewDlg() {
    Close();
}

void TumultPreviewDlg::DeleteThis() {
    delete this;
}

BOOL TumultPreviewDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            hwnd = hWnd;
            // The ports have to exist before the thread, which waits on sendPort as soon as it
            // runs. Ports and a thread that already exist are kept.
            if (!sendPort && !recvPort) {
                sendPort = CreateMsgPort("TumultPrev Send");
                recvPort = CreateMsgPort("TumultPrev Recv");
            }
            if (sendPort && recvPort && !thread) {
                thread = CreateThread(nullptr, 0, TumultPreviewWorker, this, 0, &threadId);
                if (thread)
                    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
            }
            // Without a thread no request could ever be answered: no ports then.
            if (!thread)
                Close();
            return TRUE;
        case WM_DESTROY:
            Close();
            return FALSE;
        case WM_PAINT:
        case PMC_ITEM_MAPPED:
        case PMC_ITEM_REMAPPED:
            TumultPreviewRequest(TUMULT_REQUEST_DRAW, t, nullptr);
            return FALSE;
    }
    return FALSE;
}

void TumultPreviewDlg::Close() {
    if (thread) {
        TumultPreviewRequest(TUMULT_REQUEST_STOP, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    // This is also reached with no thread, when a port or the thread could not be created. The
    // cleared pointers make later requests return 0 at once.
    DeleteMsgPort(sendPort);
    DeleteMsgPort(recvPort);
    sendPort = recvPort = nullptr;
}

int TumultPreviewDlg::TumultPreviewRequest(int type, long value, void *data) {
    if (!sendPort || !recvPort)
        return 0;
    Message *msg = AllocMsg(static_cast<unsigned long>(type), value, data);
    if (!msg)
        return 0;
    if (!PutMsg(sendPort, msg)) {
        ReplyMsg(msg);
        return 0;
    }
    // Taking one answer per request keeps the two ports in step. A leftover answer would release
    // the next request before the worker had read its settings.
    WaitPort(recvPort);
    ReplyMsg(GetMsg(recvPort));
    return 1;
}

void TumultPreviewDlg::Acknowledge() {
    // A full reply port cannot happen: the owner waits for every answer.
    if (Message *ack = AllocMsg(kReplyMessageType, 0, nullptr))
        if (!PutMsg(recvPort, ack))
            ReplyMsg(ack);
}

DWORD WINAPI TumultPreviewDlg::TumultPreviewWorker(LPVOID arg) {
    auto *self = static_cast<TumultPreviewDlg *>(arg);
    bool running = true;
    while (running) {
        WaitPort(self->sendPort);
        while (Message *msg = GetMsg(self->sendPort)) {
            // The fields are copied out first because the message must not be touched after
            // ReplyMsg.
            unsigned long type = msg->type;
            long value = msg->value;
            ReplyMsg(msg);
            if (type == TUMULT_REQUEST_STOP) {
                running = false;
                self->Acknowledge();
            } else if (type == TUMULT_REQUEST_DRAW) {
                // Draw sends the answer itself once it has read the settings. It gets running
                // because it may take a stop request off the port while drawing.
                self->Draw(TimeValue(value), running);
            } else {
                self->Acknowledge();
            }
        }
    }
    return 0;
}

bool TumultPreviewDlg::PollWhileDrawing(TimeValue &t, bool &running) {
    while (Message *msg = GetMsg(sendPort)) {
        unsigned long type = msg->type;
        long value = msg->value;
        ReplyMsg(msg);
        if (type == TUMULT_REQUEST_DRAW) {
            // This request is left unanswered here; Draw answers it after reading the settings
            // again for the new time.
            t = TimeValue(value);
            return true;
        }
        // A stop does not break off the picture: Draw finishes its rows, and then the worker loop
        // sees running as false.
        if (type == TUMULT_REQUEST_STOP)
            running = false;
        Acknowledge();
    }
    return false;
}

void TumultPreviewDlg::Draw(TimeValue t, bool &running) {
    for (;;) {
        // Each pass serves one draw request, and a newer one starts the next pass with the time
        // that PollWhileDrawing stored in t.
        FlareObject *h = helper;
        if (!h) {
            Acknowledge();
            return;
        }
        HWND area = GetDlgItem(hwnd, IDC_FLARE_PREVIEW);
        RECT rc = {0, 0, 0, 0};
        GetClientRect(area, &rc);
        int right = rc.right;
        InflateRect(&rc, -kInset, -kInset);
        int w = rc.right - rc.left, h2 = rc.bottom - rc.top;
        ParameterBlock *block = h->GetLookBlock();
        // The chequer has six columns and five rows: a smaller area shows nothing.
        if (!area || w < 6 || h2 < 5 || !block || !block->GetInt(PID_PREVIEW_ON, t)) {
            Acknowledge();
            return;
        }
        PreviewLook look;
        look.Read(block, t);
        // The requester runs on from here and may change the block, so the code below draws from
        // the copy in look alone.
        Acknowledge();

        HDC dc = GetDC(area);
        if (!dc)
            return;
        const Color &pc = look.previewColor;
        HBRUSH brush =
            CreateSolidBrush(RGB(int(pc.r * 255.0f + 0.5f), int(pc.g * 255.0f + 0.5f), int(pc.b * 255.0f + 0.5f)));
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        // The radius comes from the full client width less one inset: a width of 104 gives w =
        // 100, cx = 50 and r = 51, so the rim reaches just past the picture's left and right
        // edges.
        float cx = w * 0.5f, cy = h2 * 0.5f, r = (right - kInset) * 0.5f;
        bool restart = false;
        for (int y = 0; y < h2 && !restart; ++y) {
            restart = PollWhileDrawing(t, running);
            if (restart)
                break;
            for (int x = 0; x < w; ++x) {
                Color colour(0.0f, 0.0f, 0.0f);
                float density = look.Shade(cx - x, y - cy, r, colour);
                Color back = look.previewColor;
                if (look.chessOn)
                    ChessColor(&back, x, y, w, h2);
                // Density acts as opacity. Outside the disc it is 0 and the background shows
                // unchanged.
                Color p = colour * density + back * (1.0f - density);
                p.ClampMinMax();
                SetPixelV(dc, rc.left + x, rc.top + y, RGB(Shown(p.r), Shown(p.g), Shown(p.b)));
            }
            Sleep(0);
        }
        ReleaseDC(area, dc);
        if (!restart)
            return;
    }
}

void TumultPreviewDlg::ChessColor(Color *out, int x, int y, int w, int h) {
    // Cells are whole pixels, so a remainder is left over: w = 100 gives cw = 16, and x = 99 falls
    // in column 6. The modulo keeps the colour index in range all the same. With h = 50, pixel
    // (40, 25) is in row 2 and column 2 and gets colour 4.
    int cw = w / 6, ch = h / 5;
    if (cw <= 0 || ch <= 0) {
        *out = chessColors[0];
        return;
    }
    *out = chessColors[(y / ch + x / cw) % 5];
}
