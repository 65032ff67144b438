// The G-buffer snapshot that every render effect instance of the process
// shares: a scene render asks for it (RequestGBufferCapture), the first
// effect-only update after that saves the channels it finds, and every
// effect-only update puts them back before it draws, so that repeated updates
// start from the scene render's G-buffer instead of from what the previous
// update wrote into it. The saved buffers live until the image size changes,
// a channel goes missing, or the module unloads. All of it is guarded, so a
// render on another thread (the scene preview's) meets a whole snapshot.
#pragma once

class Bitmap;
class FlareEffect;

void RequestGBufferCapture();
int IsGBufferCaptureRequested();
void ClearGBufferCaptureRequest();

// When a capture is requested: saves the Z, node id, material id, coverage and
// background channels of bitmap (dropping those it lacks) and clears the request.
void SnapshotGBuffer(Bitmap *bitmap);
// Puts the saved channels back into the channels bitmap has, when its size is
// the saved size.
void RestoreGBuffer(Bitmap *bitmap);
void FreeGBufferSnapshot();
// Whether the snapshot holds a saved buffer of the channel (BMM_CHAN_*).
int GBufferSnapshotHolds(unsigned long channel);

// 1 when effect comes, in the scene's effect list, before every other effect
// that shares the snapshot (another instance of this effect, or one of the
// related effects that restore it too); 0 otherwise.
int FirstOfSharingEffects(FlareEffect *effect);
