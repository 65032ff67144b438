// The noise preview of a "Fractal-Tumult" rollup: a small picture of one blob
// shaded with the current Tumult settings (a disc coloured by the Particle
// Gradient and the noise over a plain or chequered background).
//
// TumultPreviewDlg is the rollup's user dialog. It owns a drawing thread and
// talks to it through two message ports: the user-interface thread posts a
// request and waits only for the thread's acknowledgement, which the thread
// sends before it draws the first pixel. The thread reads the look block (and
// copies the gradients it draws with) between taking a request and
// acknowledging it, so while the user-interface thread runs, the thread holds
// nothing of the block. It draws row by row at the lowest priority and starts
// again when a newer request arrives.
#pragma once

#include <windows.h>

#include "host/maths.h"
#include "vantor/core/MsgPort.h"
#include "vantor/interface/Parammap.h"

class FlareObject;

// Request types of the preview thread.
#define TUMULT_REQUEST_STOP 0
#define TUMULT_REQUEST_DRAW 1

class TumultPreviewDlg final : public ParamMapUserDlg {
public:
    // No thread and no ports until the rollup's WM_INITDIALOG.
    explicit TumultPreviewDlg(FlareObject *helper);

    // WM_INITDIALOG starts the thread, WM_DESTROY ends it, WM_PAINT and the
    // map's value codes (2027, 2028) ask for a new picture.
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Frees the object (ending the thread first if WM_DESTROY did not).
    void DeleteThis() override;

    // Posts a request and waits for its acknowledgement: 1, or 0 at once when
    // there are no ports or no memory for the message.
    int TumultPreviewRequest(int type, long value, void *data);
    // Ends the thread after the picture it draws is finished, waits for it
    // and deletes the ports (what WM_DESTROY does).
    void Close();

    // The background colour of pixel (x, y) of a w x h picture: six columns
    // and five rows of cells (w at least 6, h at least 5).
    void ChessColor(Color *out, int x, int y, int w, int h);

    void SetHelper(FlareObject *h) { helper = h; }
    FlareObject *GetHelper() const { return helper; }
    HANDLE GetThread() const { return thread; }
    HWND GetHWnd() const { return hwnd; }

private:
    ~TumultPreviewDlg();
    static DWORD WINAPI TumultPreviewWorker(LPVOID arg);
    void Acknowledge();
    // Draws the picture of a draw request at time t, restarting for newer
    // draw requests; a stop request clears running.
    void Draw(TimeValue t, bool &running);
    // Handles the requests that arrived while a picture is drawn: true with
    // the time of a newer draw request (taken off), false when none came.
    bool PollWhileDrawing(TimeValue &t, bool &running);

    HANDLE thread = nullptr;
    DWORD threadId = 0;
    MsgPort *sendPort = nullptr;
    MsgPort *recvPort = nullptr;
    HWND hwnd = nullptr;
    Color chessColors[5];
    FlareObject *helper;
};
