// The particle object in the viewports: display by "Viewport Display Type",
// the icon ("QS" beside an X at the pivot), the emission points of a selected
// system, picking and the bounds the host plans its redraws with (the viewport
// part's), the pivot as snap point and the local box (the object's).
#include "quillstorms/display/QuillstormsDisplay.h"

#include <cmath>
#include <new>
#include <vector>

#include "host/escape.h"
#include "host/graphicswindow.h"
#include "host/helperobj.h"
#include "host/inode.h"
#include "host/nodemtls.h"
#include "host/viewexp.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/interface/PivotSnap.h"

namespace {

const float kIconHalf = 16.0f;
const int kPickSize = 4;

// The twelve corners' worth of a box through m, added to box.
void AddBox(Box3 &box, const Point3 &min, const Point3 &max, const Matrix3 &m) {
    // Each bit of i picks one axis: bit 0 takes x, bit 1 y, bit 2 z, from max when set and from
    // min when clear. So i = 5 gives (max.x, min.y, max.z), and the eight values reach every
    // corner. Transforming the corners one by one keeps the result a true bound when m rotates.
    for (int i = 0; i < 8; ++i)
        box += Point3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z) * m;
}

// tm pre-scaled by s and moved to p.
Matrix3 Placed(const Matrix3 &tm, float s, const Point3 &p) {
    // Points multiply from the left, so the scale acts first, in the particle's own axes, and tm
    // turns the result. SetTrans then replaces whatever translation tm had: with s = 3 the corner
    // (1, 1, 1) becomes (3, 3, 3), is turned by tm and lands relative to p.
    Matrix3 m = ScaleMatrix(Point3(s, s, s)) * tm;
    m.SetTrans(p);
    return m;
}

bool Textured(GraphicsWindow *gw) {
    DWORD limits = gw->getRndLimits();
    // Wireframe wins over texture: a window with both flags set counts as untextured, and Display
    // then leaves the mask preview out.
    return (limits & GW_TEXTURE) && !(limits & GW_WIREFRAME);
}

}  // namespace

void DrawBox(GraphicsWindow *gw, const Point3 &min, const Point3 &max, const Matrix3 &m) {
    // The corners are carried through m here, which is why the window's transform must be the
    // identity while the lines are drawn; otherwise the box would be transformed twice.
    auto at = [&](float x, float y, float z) { return Point3(x, y, z) * m; };
    Point3 high[4] = {at(max.x, min.y, min.z), at(max.x, max.y, min.z), at(max.x, max.y, max.z),
                      at(max.x, min.y, max.z)};
    Point3 low[4] = {at(min.x, min.y, min.z), at(min.x, max.y, min.z), at(min.x, max.y, max.z),
                     at(min.x, min.y, max.z)};
    Matrix3 saved = gw->getTransform();
    gw->setTransform(Matrix3());
    gw->polyline(4, high, nullptr, 1, nullptr);
    gw->polyline(4, low, nullptr, 1, nullptr);
    // The two closed outlines are the faces at max.x and min.x. Both arrays list their corners in
    // the same y/z order, so joining equal indices gives the four edges along x and completes the
    // twelve.
    for (int i = 0; i < 4; ++i) {
        Point3 edge[2] = {high[i], low[i]};
        gw->polyline(2, edge, nullptr, 0, nullptr);
    }
    gw->setTransform(saved);
}

ViewportView::ViewportView(ViewExp *vpt) {
    vpt->GetAffineTM(worldToView);
    fov = vpt->GetFOV();
    projType = vpt->IsPerspView() ? 0 : 1;
    zoom = vpt->GetOrthoZoom();
    // Without a graphics window the screen size keeps the values it had before, and the projection
    // data above is still filled in.
    if (GraphicsWindow *gw = vpt->getGW()) {
        screenW = float(gw->getWinSizeX());
        screenH = float(gw->getWinSizeY());
    }
}

Point2 ViewportView::ViewToScreen(Point3 p) {
    float scale, x, y;
    if (projType == 0) {
        // The horizontal field of view fills the window's width. With a width of 800 and a fov of
        // 90 degrees the scale is 400, so the view point (1, 0, -2) has x / depth = 0.5 and lands
        // at 400 + 200 = 600.
        scale = screenW * 0.5f / std::tan(fov * 0.5f);
        // The view looks down negative z. A point at or behind the eye gets a tiny positive depth
        // instead, which avoids a division by zero and throws the point far off the screen unless
        // it lies on the axis.
        float depth = p.z < 0.0f ? -p.z : 1e-6f;
        x = p.x / depth, y = p.y / depth;
    } else {
        // Depth plays no part here: a point whose x equals zoom lands exactly on the right edge of
        // the window.
        scale = screenW * 0.5f / zoom;
        x = p.x, y = p.y;
    }
    // Screen y grows downward while view y grows upward, hence the minus sign.
    return Point2(screenW * 0.5f + x * scale, screenH * 0.5f - y * scale);
}

BOOL ParticleCustomDraw::DrawParticle(GraphicsWindow *gw, ParticleSys &parts, int i) {
    if (!owner || (mode != DISPLAY_FLAKES && mode != DISPLAY_BOUNDBOX) || i < 0 || i >= parts.Count())
        return 0;
    Point3 p = parts.points[i];
    // A particle without an entry of its own in radius takes the system's common size.
    float s = i < parts.radius.Count() ? parts.radius[i] : parts.size;
    Matrix3 tm = i < owner->step.Records().Count() ? owner->step.Records()[i].tm : Matrix3();
    // Only the orientation and scale of the record's matrix are wanted. With its translation left
    // in, the offsets a, b and c below would be shifted as if they were positions.
    tm.SetTrans(Point3(0.0f, 0.0f, 0.0f));
    if (mode == DISPLAY_FLAKES) {
        // A flake is three axis lines and four diagonals through p. Before tm acts, a size of 8
        // gives axis lines reaching 4 from the centre and diagonals ending at (2, 2, 2) and its
        // mirror corners, about 3.46 away.
        float h = s * 0.5f;
        Point3 a = Point3(h, 0.0f, 0.0f) * tm, b = Point3(0.0f, h, 0.0f) * tm, c = Point3(0.0f, 0.0f, h) * tm;
        Point3 lines[3][2] = {{p - a, p + a}, {p - b, p + b}, {p - c, p + c}};
        for (auto &l : lines)
            gw->polyline(2, l, nullptr, 0, nullptr);
        a = a * 0.5f, b = b * 0.5f, c = c * 0.5f;
        Point3 diagonals[4][2] = {{p - a - b - c, p + a + b + c},
                                  {p + a - b - c, p - a + b + c},
                                  {p - a + b - c, p + a - b + c},
                                  {p - a - b + c, p + a + b - c}};
        for (auto &d : diagonals)
            gw->polyline(2, d, nullptr, 0, nullptr);
    } else {
        const ParticleRecord *rec = i < owner->step.Records().Count() ? &owner->step.Records()[i] : nullptr;
        if (rec && rec->fragmentMesh) {
            DrawBox(gw, rec->fragmentBox.pmin, rec->fragmentBox.pmax, Placed(tm, s, p));
        } else if (owner->DrawsInstanceBoxes()) {
            // Every gathered piece of the particle's instance; without a key
            // or bounds the particle is drawn as nothing.
            int k = owner->renderBuilder.FindInstanceKey(i, owner->viewport.DisplayMeshTime());
            // The key is looked up for the time of the last bounds, the time InstanceBoxes built
            // the keys for. The index is checked against the table as well, since a key may have
            // no bounds entry.
            if (k < 0 || k >= int(owner->renderBuilder.InstanceBoundTable().size()))
                return 0;
            // With normalized sizes the instance's own extent is divided out: a size of 5 and an
            // invSize of 0.1 scale the pieces by 0.5. InstanceBoxes applies the same factor, so
            // the bounds and the drawn boxes agree.
            if (owner->step.Sim().birth.normalizeSize)
                s *= owner->renderBuilder.InstanceBoundTable()[k].invSize;
            Matrix3 m = Placed(tm, s, p);
            for (const Box3 &part : owner->renderBuilder.InstanceBoundTable()[k].parts)
                DrawBox(gw, part.pmin, part.pmax, m);
        } else {
            // The unit box is 2 wide, so half the size makes the edge equal to the size: 6 draws a
            // box from -3 to 3 around the particle, before tm acts.
            DrawBox(gw, Point3(-1.0f, -1.0f, -1.0f), Point3(1.0f, 1.0f, 1.0f), Placed(tm, s * 0.5f, p));
        }
    }
    return EscapePressed() ? 1 : 0;
}

BOOL QuillstormsObject::DrawsInstanceBoxes() {
    return block && block->GetInt(PID_PARTICLE_TYPES, tvalid) == PARTICLES_INSTANCED && instances.Count() > 0;
}

MarkerType QuillstormsViewport::GetMarkerType() {
    int type = o.block ? o.block->GetInt(PID_VIEWPORT_DISPLAY_TYPE, 0) : DISPLAY_TICKS;
    if (type == DISPLAY_FLAKES || type == DISPLAY_BOUNDBOX) {
        // The drawer needs its owner and mode before it is installed, since DrawParticle draws
        // nothing without them. HitTest calls this method too, so picking uses the same shapes as
        // the display.
        drawer.owner = &o;
        drawer.mode = type;
        o.parts.SetCustomDraw(&drawer);
        return POINT_MRKR;
    }
    // Dots and ticks are plain markers, so a drawer left by an earlier display type has to be
    // taken out.
    o.parts.SetCustomDraw(nullptr);
    return type == DISPLAY_DOTS ? POINT_MRKR : PLUS_SIGN_MRKR;
}

void QuillstormsObject::GetLocalBoundBox(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) {
    SimpleParticle::GetLocalBoundBox(t, node, vpt, box);
    // Keeps room for the icon around the pivot even when the system has no particles.
    box += Point3(-kIconHalf, -kIconHalf, -kIconHalf);
    box += Point3(kIconHalf, kIconHalf, kIconHalf);
}

Box3 QuillstormsViewport::ParticleBox(TimeValue t, INode *node, ViewExp *vpt) {
    // Starts empty and may stay so, which AddWorldBounds checks for. The display type used here is
    // the one AddWorldBounds has just stored, not a fresh read of the parameter.
    Box3 shown;
    bool restShown = o.renderBuilder.RestMesh().getNumFaces() > 0 && !o.renderBuilder.RestBox().IsEmpty();
    switch (viewportDisplayType) {
        case DISPLAY_MESH: {
            delete displayMesh;
            // Cleared at once because building the next mesh can run out of memory and throw; the
            // member must not be left pointing at the deleted mesh that Display and HitTest test
            // for.
            displayMesh = nullptr;
            BOOL needDelete = FALSE;
            Mesh *m = nullptr;
            int shape = o.block->GetInt(PID_STANDARD_PARTICLES, t);
            if (o.block->GetInt(PID_PARTICLE_TYPES, t) == PARTICLES_STANDARD &&
                (shape == SHAPE_FACING || shape == SHAPE_CONSTANT) && vpt) {
                // These two shapes turn with the view and need the real viewport. Every other
                // case, and a request without a viewport, is built with a view that stands for
                // none.
                ViewportView view(vpt);
                m = o.GetRenderMesh(t, node, view, needDelete);
            } else {
                NullView view;
                m = o.GetRenderMesh(t, node, view, needDelete);
            }
            // The object keeps what it is given: a mesh of its own is copied
            // (none when memory runs out).
            if (m && !needDelete)
                m = new (std::nothrow) Mesh(*m);
            displayMesh = m;
            if (displayMesh) {
                displayMesh->InvalidateTopologyCache();
                shown += o.renderBuilder.RenderBox();
            }
            break;
        }
        case DISPLAY_BOUNDBOX:
            if (o.DrawsInstanceBoxes()) {
                shown = o.InstanceBoxes(t, node);
                break;
            }
            [[fallthrough]];  // boxes of the standard size
        case DISPLAY_FLAKES:
            if (restShown)
                AddBox(shown, o.renderBuilder.RestBox().pmin, o.renderBuilder.RestBox().pmax, o.sampler.EmitterTM());
            for (int i = 0; i < o.parts.Count(); ++i) {
                if (!o.parts.Alive(i))
                    continue;
                const ParticleRecord *rec = i < o.step.Records().Count() ? &o.step.Records()[i] : nullptr;
                Matrix3 tm = rec ? rec->tm : Matrix3();
                tm.SetTrans(Point3(0.0f, 0.0f, 0.0f));
                // The unit box is scaled by the full size here, against half of it in
                // DrawParticle: a size of 6 bounds -6 to 6, which leaves room for the flake or box
                // drawn from -3 to 3.
                Matrix3 m = Placed(tm, o.ParticleSize(t, i), o.parts.points[i]);
                if (rec && rec->fragmentMesh)
                    AddBox(shown, rec->fragmentBox.pmin, rec->fragmentBox.pmax, m);
                else
                    AddBox(shown, Point3(-1.0f, -1.0f, -1.0f), Point3(1.0f, 1.0f, 1.0f), m);
            }
            break;
        case DISPLAY_DOTS:
        case DISPLAY_TICKS:
            o.SimpleParticle::GetWorldBoundBox(t, node, vpt, shown);
            if (restShown)
                AddBox(shown, o.renderBuilder.RestBox().pmin, o.renderBuilder.RestBox().pmax, o.sampler.EmitterTM());
            break;
    }
    return shown;
}

Box3 QuillstormsObject::InstanceBoxes(TimeValue t, INode *node) {
    Box3 shown;
    NullView view;
    // The keys and the bound table must both stand for t before the loop: FindInstanceKey reads
    // the first, and the index it gives goes into the second.
    renderBuilder.BuildInstanceKeys(t);
    renderBuilder.BuildInstanceCache(t, block->GetInt(PID_USE_SUBTREE, t), 0, view, 1);
    if (renderBuilder.BuildRestMesh(t, node) && !renderBuilder.RestBox().IsEmpty())
        AddBox(shown, renderBuilder.RestBox().pmin, renderBuilder.RestBox().pmax, sampler.EmitterTM());
    const Tab<ParticleRecord> &records = step.Records();
    // Particles beyond the end of the records are left out, as their orientation and fragment are
    // not known.
    for (int i = 0; i < parts.Count() && i < records.Count(); ++i) {
        if (!parts.Alive(i))
            continue;
        const ParticleRecord &rec = records[i];
        float s = i < parts.radius.Count() ? parts.radius[i] : parts.size;
        Matrix3 tm = rec.tm;
        tm.SetTrans(Point3(0.0f, 0.0f, 0.0f));
        if (rec.fragmentMesh) {
            AddBox(shown, rec.fragmentBox.pmin, rec.fragmentBox.pmax, Placed(tm, s, parts.points[i]));
            continue;
        }
        int k = renderBuilder.FindInstanceKey(i, t);
        if (k < 0 || k >= int(renderBuilder.InstanceBoundTable().size()))
            continue;  // no key or no bounds: bounded by nothing
        if (step.Sim().birth.normalizeSize)
            s *= renderBuilder.InstanceBoundTable()[k].invSize;
        Matrix3 m = Placed(tm, s, parts.points[i]);
        for (const Box3 &part : renderBuilder.InstanceBoundTable()[k].parts)
            AddBox(shown, part.pmin, part.pmax, m);
    }
    return shown;
}

void QuillstormsObject::GetWorldBoundBox(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) {
    box.Init();
    Box3 local;
    GetLocalBoundBox(t, node, vpt, local);
    box = local;
    if (node)
        box += node->GetObjectTM(t).GetTrans();
    // The simulation, the display mesh, the instance and rest meshes and the
    // preview grow as they are built: without memory for them the bounds are
    // not known, and the box is empty; what was being built is built again at
    // the next request.
    try {
        // Also ends here when the simulation step itself ran out of memory, which AddWorldBounds
        // reports by throwing the same exception.
        viewport.AddWorldBounds(t, node, vpt, box);
    } catch (const std::bad_alloc &) {
        viewport.ForgetBounds();
        box.Init();
    }
}

void QuillstormsViewport::AddWorldBounds(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) {
    if (!o.block)
        return;
    // Display, HitTest and ParticleBox work from this stored type, so a changed parameter shows in
    // them only after the bounds have been requested again.
    viewportDisplayType = o.block->GetInt(PID_VIEWPORT_DISPLAY_TYPE, t);
    if (viewportDisplayType != DISPLAY_NONE) {
        // The simulation must be brought to t first: the boxes and meshes below are made from its
        // particles and records.
        o.Update(t, node);
        if (o.step.RanOutOfMemory())
            throw std::bad_alloc();  // no particles to bound: the request's answer
        bool rebuild = false;
        if (viewportDisplayType == DISPLAY_MESH && o.block->GetInt(PID_PARTICLE_TYPES, t) == PARTICLES_STANDARD) {
            int shape = o.block->GetInt(PID_STANDARD_PARTICLES, t);
            rebuild = shape == SHAPE_FACING || shape == SHAPE_CONSTANT;  // "Facing" and "Constant" follow the view
        }
        // Further requests at the same time reuse displayBox, so several viewports share one
        // build. View-dependent shapes are the exception and are built for each request.
        if (t != displayMeshTime || rebuild) {
            // Set before the build, because DrawParticle later looks up instance keys by this
            // time, and Display draws the mesh only at this time.
            displayMeshTime = t;
            displayBox = ParticleBox(t, node, vpt);
        }
        if (!displayBox.IsEmpty())
            box += displayBox;
    }
    // The emission points of a selected system or emitter.
    INode *emitterNode = o.emitterNode;
    if (emitterNode && (emitterNode->Selected() || (node && node->Selected())) &&
        o.block->GetInt(PID_SHOW_EMITTER, t)) {
        // The samples are refreshed before they are read. Their positions are in the emitter's
        // space, so each is taken through EmitterTM before it enters the world box.
        o.sampler.UpdateEmitter(t, node);
        const Tab<EmitterSample> &samples = o.sampler.Samples();
        for (int s = 0; s < samples.Count(); ++s)
            if (o.sampler.EvaluateSample(s))
                box += samples[s].position * o.sampler.EmitterTM();
    }
    // Runs for every display type, None included, as the preview belongs to the emitter and not to
    // the particles.
    RefreshMaskPreview(t, node, vpt, box);
}

int QuillstormsViewport::Display(TimeValue t, INode *node, ViewExp *vpt, int flags) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !node)
        return 0;
    Matrix3 tm = node->GetObjectTM(t);
    if (o.alignToEmitter && o.emitterNode) {
        // Puts the node on its emitter. Its object matrix must be read again afterwards, or
        // everything below would be drawn at the old place.
        node->SetNodeTM(t, o.emitterNode->GetNodeTM(t));
        tm = node->GetObjectTM(t);
    }
    // The request holds for one redraw only and is dropped even when there is no emitter;
    // otherwise the node would be pulled back at each redraw and could not be moved away.
    o.alignToEmitter = 0;
    if (viewportDisplayType == DISPLAY_MESH && displayMesh && displayMeshTime == t) {
        // In the node's materials, every sub-material of a multi-material
        // for the faces of its id, within the damaged part when asked.
        gw->setTransform(tm);
        // Without memory for them, drawn in the window's own material.
        std::vector<Material> mtls = NodeViewportMaterials(node);
        RECT damage = vpt->GetDammageRect();
        displayMesh->render(gw, mtls.empty() ? nullptr : mtls.data(), (flags & USE_DAMAGE_RECT) ? &damage : nullptr,
                            COMP_ALL, int(mtls.size()));
    } else if (viewportDisplayType != DISPLAY_NONE && !(viewportDisplayType == DISPLAY_MESH && !displayMesh)) {
        // Mesh display also comes here when the kept mesh belongs to another time. With no mesh at
        // all, this branch is skipped and only the icon and emitter parts remain.
        o.SimpleParticle::Display(t, node, vpt, flags);
        if (o.renderBuilder.RestMesh().getNumFaces() > 0)
            DrawBox(gw, o.renderBuilder.RestBox().pmin, o.renderBuilder.RestBox().pmax, o.sampler.EmitterTM());
    }
    // The icon.
    gw->setTransform(tm);
    // A selected or frozen node keeps the colour the window already has, so its state stays
    // visible.
    if (!node->Selected() && !node->IsFrozen())
        gw->setColor(LINE_COLOR, 1.0f, 0.9f, 0.0f);
    Point3 origin(0.0f, 0.0f, 0.0f);
    gw->marker(&origin, X_MRKR);
    gw->text(&origin, "QS");
    // The emitter: its mask preview and its emission points.
    if (o.emitterNode && (o.emitterNode->Selected() || node->Selected())) {
        BOOL showEmitter = o.block ? o.block->GetInt(PID_SHOW_EMITTER, t) : FALSE;
        // The preview needs the particle node itself selected; selecting only the emitter shows
        // the emission points but no preview.
        if (node->Selected() && previewShown && Textured(gw))
            DrawMaskPreview(vpt, flags);
        if (showEmitter) {
            // Sample positions are in the emitter's space, so the markers are given untransformed
            // and the window places them.
            gw->setTransform(o.sampler.EmitterTM());
            gw->setColor(LINE_COLOR, 1.0f, 0.0f, 0.0f);
            const Tab<EmitterSample> &samples = o.sampler.Samples();
            for (int s = 0; s < samples.Count(); ++s)
                if (samples[s].state == 0) {
                    Point3 p = samples[s].position;
                    gw->marker(&p, POINT_MRKR);
                }
        }
    }
    return 0;
}

int QuillstormsViewport::HitTest(TimeValue t, INode *node, int type, int crossing, int flags, IPoint2 *p,
                                 ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!o.complete || !gw || !node || !p)
        return 0;
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, kPickSize, p);
    gw->setHitRegion(&hr);
    DWORD saved = gw->getRndLimits();
    // In pick mode drawing records hits against the region instead of painting, and lighting is of
    // no use for that. The saved limits go back on every return after they have been changed.
    DWORD picking = (saved & ~DWORD(GW_ILLUM)) | GW_PICK;
    bool windowRegion = hr.type != POINT_RGN && !crossing;
    // The rest box's hit code stands until the icon's answer is read.
    bool restBoxDrawn = false;
    if (viewportDisplayType != DISPLAY_NONE) {
        o.Update(t, node);
        if (viewportDisplayType == DISPLAY_MESH) {
            if (displayMesh) {
                gw->setTransform(node->GetObjectTM(t));
                if (displayMesh->select(gw, nullptr, &hr, (flags & HIT_ABORTONHIT) != 0, 1))
                    return 1;
            }
        } else {
            // Particle positions are already in world space, so the node's transform must not be
            // applied to them.
            gw->setTransform(Matrix3());
            if (o.parts.HitTest(gw, &hr, (flags & HIT_ABORTONHIT) != 0, GetMarkerType()))
                return 1;
            if (o.renderBuilder.RestMesh().getNumFaces() > 0) {
                gw->setRndLimits(picking);
                gw->clearHitCode();
                DrawBox(gw, o.renderBuilder.RestBox().pmin, o.renderBuilder.RestBox().pmax, o.sampler.EmitterTM());
                restBoxDrawn = true;
                if (windowRegion) {
                    gw->setRndLimits(saved);
                    return 1;
                }
            }
        }
    }
    gw->setRndLimits(picking);
    if (!restBoxDrawn)
        gw->clearHitCode();
    gw->setTransform(node->GetObjectTM(t));
    Point3 origin(0.0f, 0.0f, 0.0f);
    gw->marker(&origin, X_MRKR);
    gw->setRndLimits(saved);
    if (windowRegion)
        return 1;
    // Nonzero when the icon's marker, or the rest box if it was drawn, touched the region.
    return gw->getHitCode();
}

void QuillstormsObject::Snap(TimeValue t, INode *node, SnapInfo *snap, IPoint2 *p, ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    // While creationDrag is set the object offers no snap point.
    if (!gw || !node || !snap || !p || creationDrag)
        return;
    SnapToPivot(gw, snap, *p, node->GetObjectTM(t));
}
