// The particle object in the viewports: its custom particle drawer for the
// "Flakes" and "Boundbox" display types, the box drawer, and the view a
// render-mesh request gets from a viewport.
#pragma once

#include "host/geomobject.h"
#include "host/particlesys.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/QuillstormsExport.h"

class QuillstormsObject;
class GraphicsWindow;
class ViewExp;

// Draws one particle as a flake (three axis lines of the particle's size and
// the four diagonals of a cube of half that edge) or as its box; answers 1
// when Escape is down after drawing, so the host stops drawing.
class QUILLSTORMS_API ParticleCustomDraw : public CustomParticleDisplay {
public:
    BOOL DrawParticle(GraphicsWindow *gw, ParticleSys &parts, int i) override;
    QuillstormsObject *owner = nullptr;
    int mode = DISPLAY_FLAKES;
};

// The twelve edges of the box from min to max, every corner through m: the
// faces at maximum and minimum x as closed outlines, then the four edges
// between them.
QUILLSTORMS_API void DrawBox(GraphicsWindow *gw, const Point3 &min, const Point3 &max, const Matrix3 &m);

// The view of a render-mesh request made for a viewport: its transform, field
// of view, projection (0 perspective, 1 parallel) and window size.
class QUILLSTORMS_API ViewportView : public View {
public:
    explicit ViewportView(ViewExp *vpt);
    Point2 ViewToScreen(Point3 p) override;
    float zoom = 100.0f;
};
