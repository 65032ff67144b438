#include "quillflare/GBufferCapture.h"

namespace {

// Set and read on the rendering thread only.
int captureRequested = 0;

}  // namespace

void RequestGBufferCapture() {
    captureRequested = 1;
}

int IsGBufferCaptureRequested() {
    return captureRequested;
}

void ClearGBufferCaptureRequest() {
    captureRequested = 0;
}
