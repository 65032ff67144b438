// The request, shared by every render effect instance of the process, to take
// a snapshot of the G-buffer at the next effect-only update: a scene render
// has begun since the last snapshot.
#pragma once

void RequestGBufferCapture();
int IsGBufferCaptureRequested();
void ClearGBufferCaptureRequest();
