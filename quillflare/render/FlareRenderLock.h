// One lock for every fire render of the process. A scene render and the scene
// preview's render can run on two threads at once; they share the helpers,
// their particle systems (gathering simulates and starts them) and the
// renderers' own per-render state, so a fire renderer's work on one thread
// waits until the other thread's is done. The lock is re-entrant on its thread.
#pragma once

class FlareRenderLock {
public:
    FlareRenderLock();
    ~FlareRenderLock();
    FlareRenderLock(const FlareRenderLock &) = delete;
    FlareRenderLock &operator=(const FlareRenderLock &) = delete;
};
