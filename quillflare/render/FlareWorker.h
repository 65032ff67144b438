// The render effect's worker threads. A worker shades lines of the image one
// whole line at a time: it reads the line, lets the blobs composite into it as
// floats, writes it back, and posts the line's number (type 2) to the
// renderer's reply port; when it stops it posts type 1. The render thread
// takes the messages off, reports progress and can abort the workers.
//
// A worker reads the frame only through its const view (FlareFrameView);
// what it writes is its own: its line buffers, its lines of the image and of
// the Z channel, and what the shading writes for its lines.
//
// A worker marks its end (ended) before it posts type 1, and the render thread
// counts the ends by those marks: the message only wakes it. A full port may
// refuse the message, but then the render thread still has messages to take
// and finds the mark after taking them, so no worker waits for room.
//
// Each worker shows the line it is on (shading): every line below the lowest
// of them is finished, and the window refresh goes no further.
//
// The workers of one field share its lines (every step-th line from the first)
// through one counter: each takes the next line not yet taken as it finishes
// one, so all advance through the image together and none waits idle while
// another still has a costly stretch of lines ahead. A worker without the
// shared counter shades every step-th line from its own first line.
#pragma once

#include <windows.h>

#include <climits>

#include "quillflare/render/FlareRowSample.h"

class Bitmap;
class GBufReader;
struct BlobNode;
struct ClusterRecord;
class FlareFrameView;
class FlareRenderer;
class MsgPort;
struct ListHeader;
struct BMM_Color_64;
struct Message;

// Message types a worker posts.
enum { FLARE_MSG_WORKER_END = 1, FLARE_MSG_LINE_DONE = 2 };

struct RenderWorker;

// What composites the clusters into one loaded line of the worker (on its thread).
typedef void (*RowShader)(RenderWorker *worker, RowSample *row, int line);

// The render's own shading of a line: the surface shadow pass when shadows are
// on, then every blob of the list, far to near, with the worker's reader
// positioned on the line.
void ShadeRowBlobs(RenderWorker *worker, RowSample *row, int line);

// The cluster whose darkening applies to every line: the owner of the nearest
// blob of the frame (the last of the depth-sorted list); null for no blobs.
const ClusterRecord *DarkenCluster(const ListHeader *blobs);

struct RenderWorker {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    int line = 0;
    int step = 1;
    int width = 0;
    int endLine = 0;  // guarded by lock
    Bitmap *bitmap = nullptr;
    RowSample *row = nullptr;
    BMM_Color_64 *pixels = nullptr;
    // What the worker shades, where it reports, and where its lines put
    // their depth (null: nowhere), as the renderer had them at Prepare.
    const FlareFrameView *frame = nullptr;
    MsgPort *replyPort = nullptr;
    float *depthOut = nullptr;
    CRITICAL_SECTION lock;
    GBufReader *reader = nullptr;
    RowShader shader = ShadeRowBlobs;
    int lockMade = 0;
    // The field's line counter that the workers share (null: the worker's own
    // sequence). Line k of the field is line + k * step.
    volatile LONG *nextLine = nullptr;
    // Set by the worker's thread as it ends, before its end message.
    volatile LONG ended = 0;
    // The line the thread is on, or the last one it finished while it takes
    // the next; kNotStarted before its first, kPastTheEnd after its end.
    static constexpr LONG kNotStarted = -1;
    static constexpr LONG kPastTheEnd = LONG_MAX;
    volatile LONG shading = kNotStarted;
    // The end message, made with the thread so that its end always has one.
    Message *endMessage = nullptr;

    // 1 when the worker's memory and its suspended thread were made; 0 when
    // not (what was made is freed again, Destroy stays safe).
    int Construct(FlareRenderer *renderer, Bitmap *bitmap, RowShader shader = nullptr);
    // Construct without the thread: the worker's lines are then shaded by
    // whoever calls RenderLine. 1 when its memory was made.
    int Prepare(FlareRenderer *renderer, Bitmap *bitmap, RowShader shader = nullptr);
    // Sets the first line and the step and resumes the thread; with shared,
    // the worker takes its lines from that counter (which starts at 0). 1
    // when the thread runs; 0 when it could not be resumed: it never runs,
    // nothing is to be waited for, and Destroy frees the rest.
    int Start(int line, int step, volatile LONG *shared = nullptr);
    void Abort();
    // The thread's work: 1 when it ran to its end line and its end message
    // was put on the port, 0 after a failed line or a refused end message.
    int ThreadMain();
    // 1 when the line was read, shaded and written back.
    int RenderLine(int line);
    void PostLine(int line);
    void Destroy();
    // The end line as the render thread last set it.
    int EndLine();
    // Whether the thread has ended, and the line it is on (see shading).
    bool Ended() const;
    int Shading() const;

private:
    static DWORD WINAPI ThreadProc(void *worker);
    // Marks the end and posts type 1; 0 when the port refused the message.
    int PostEnd();
    // The next line this worker shades, after `previous` (the first: line).
    int NextLine(int previous, bool first);
};

// One field's workers: makes up to count workers, lets those that could be
// made share the field's lines (from firstLine, every lineStep-th line of the
// image, each taking the next as it finishes one), takes their messages off
// the renderer's reply port (reporting progress on each new highest line,
// aborting all on an abort), then joins and frees them. When no worker thread
// can be made the calling thread shades the lines itself, reporting progress
// after each. With "Affect to Z" the lines read the depth the scene render
// left and write their own into the Z channel (FlareRenderer's
// BeginWorkerDepth). Answers how many threads shaded the field (the calling thread
// counts as one), 0 when none could (no bitmap, no memory for a line).
int RunFieldWorkers(FlareRenderer *renderer, int firstLine, int lineStep, int count, RowShader shader = ShadeRowBlobs);
