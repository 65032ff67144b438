// Cameras. A camera node's object describes the view through it at a time
// (CameraState); the camera looks along the negative z axis of its node's
// object space, with y up. The stand-in's own camera is a free camera with a
// field of view and an optional parallel projection.
#pragma once

#include "host/api.h"
#include "host/maths.h"
#include "host/object.h"

struct CameraState {
    BOOL isOrtho = FALSE;
    float fov = 0.785398f;  // horizontal, radians
    float tdist = 160.0f;   // distance to the target: a parallel view shows what the perspective one shows there
    BOOL horzLine = FALSE;
    BOOL manualClip = FALSE;
    float hither = 0.1f, yon = 1.0e10f;
    float nearRange = 0.0f, farRange = 1000.0f;
};

class HOST_API CameraObject : public Object {
public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    virtual RefResult EvalCameraState(TimeValue t, Interval &valid, CameraState *cs) = 0;
    virtual void SetOrtho(BOOL b) {}
    virtual BOOL IsOrtho() { return FALSE; }
    virtual void SetFOV(TimeValue t, float f) {}
    virtual float GetFOV(TimeValue t, Interval &valid) { return 0.785398f; }
    virtual void SetTDist(TimeValue t, float f) {}
    virtual float GetTDist(TimeValue t, Interval &valid) { return 160.0f; }
};

#define FREE_CAMERA_CLASS_ID Class_ID(0x00001001, 0)

class HOST_API FreeCamera : public CameraObject {
public:
    std::string GetClassName() override { return "Camera"; }
    Class_ID ClassID() override { return FREE_CAMERA_CLASS_ID; }
    RefResult EvalCameraState(TimeValue t, Interval &valid, CameraState *cs) override;
    void SetOrtho(BOOL b) override { state.isOrtho = b ? TRUE : FALSE; }
    BOOL IsOrtho() override { return state.isOrtho; }
    // Fields of view at or below 0, or at or above pi, are refused.
    void SetFOV(TimeValue t, float f) override;
    float GetFOV(TimeValue t, Interval &valid) override { return state.fov; }
    void SetTDist(TimeValue t, float f) override;
    float GetTDist(TimeValue t, Interval &valid) override { return state.tdist; }
    // Clipping planes, as distances in front of the camera.
    void SetClipPlanes(BOOL manual, float hither, float yon);
    void SetEnvRange(float nearRange, float farRange) { state.nearRange = nearRange, state.farRange = farRange; }
    // Its state in scene files.
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

private:
    CameraState state;
};
