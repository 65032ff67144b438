// What the tests of clicks in the viewports share: the host's main window with
// the default scene, whose sphere is a particle system (a mesh that answers
// the particle-object interface) named as a test asks, the top viewport
// active, and clicks and moves sent to it as the user's mouse sends them.
#pragma once

#include <windows.h>

#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/hold.h"
#include "host/particle.h"
#include "host/viewexp.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/support/viewport_mouse.h"

// A mesh that answers as a particle system does.
class ParticleMesh : public TriObject {
public:
    void *GetInterface(ULONG id) override { return id == I_PARTICLEOBJ ? this : TriObject::GetInterface(id); }
};

class FlareViewportScene : public FlareRollupScene {
protected:
    void SetUpViewports(const char *systemName) {
        theHold.Reset();
        DefaultScene scene = BuildDefaultScene(ip);
        box = scene.meshes[1];
        system = scene.meshes[2];
        auto *particles = new ParticleMesh;
        particles->GetMesh() = static_cast<TriObject *>(system->GetObjectRef())->GetMesh();
        system->SetObjectRef(particles);
        system->SetName(systemName);
        SetHostActiveViewport(0);
        vp = GetHostViewportWindow(0);
    }
    IPoint2 ScreenOf(const Point3 &world) { return ViewportPointOf(vp, world); }
    IPoint2 Over(INode *node) { return ScreenOf(node->GetNodeTM(0).GetTrans()); }
    void Move(IPoint2 p) { SendMouseMove(vp, p); }
    void Click(IPoint2 p, HWND w = nullptr) { SendClick(w ? w : vp, p); }

    INode *box = nullptr, *system = nullptr;
    HWND vp = nullptr;
    // From the top, a point off the ground slab.
    IPoint2 emptySpace{3, 3};
};
