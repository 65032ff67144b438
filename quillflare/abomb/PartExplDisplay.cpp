// The explosion system in the viewports: "Flakes" drawn by the object (small
// tumbling line stars of the particle's fading size), or the host's "Dots"
// and "Ticks" markers; the world box that covers the flakes.
#include <cstdint>

#include "host/escape.h"
#include "host/inode.h"
#include "host/noise.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "quillflare/abomb/PartExplParams.h"
#include "vantor/core/Random.h"

namespace {

const uint32_t kTumbleSeed = 0x8D6A65BC;

// The fading size of slot i as the last update left it.
float SlotSize(const ParticleSys &parts, const Tab<ABombParticleRecord> &records, int i) {
    // A slot without a record counts as having a life of 0.
    int life = i < records.Count() ? records[i].life : 0;
    return SizeFade(parts.ages[i], life, parts.size);
}

void Line(GraphicsWindow *gw, const Point3 &a, const Point3 &b) {
    Point3 pts[2] = {a, b};
    gw->polyline(2, pts, nullptr, 0, nullptr);
}

}  // namespace

// Reseeds the C runtime's generator, so later rand() calls go on from this slot's seed. The + 1
// keeps a Perm of 0 from turning the product into seed 0.
Matrix3 ABombObject::RandomTumble(int i) {
    srand(unsigned((uint32_t(Perm(i)) + 1u) * kTumbleSeed));
    float ang[3];
    // Maps a share of 0 to 1 onto -TWOPI to TWOPI: 0.25 gives -0.5 * TWOPI, half a turn backwards.
    for (float &a : ang)
        a = (2.0f * RandShareByReciprocal(rand()) - 1.0f) * TWOPI;
    Quat q;
    EulerToQuat(ang, q);
    Matrix3 m;
    q.MakeMatrix(m);
    return m;
}

BOOL ABombDisplay::DrawParticle(GraphicsWindow *gw, ParticleSys &parts, int i) {
    if (owner && gw && i >= 0 && i < parts.Count() && i < parts.ages.Count()) {
        float s = SlotSize(parts, owner->Records(), i);
        Matrix3 m = owner->RandomTumble(i);
        Point3 a = m.GetRow(0) * s, b = m.GetRow(1) * s, c = m.GetRow(2) * s;
        const Point3 &p = parts.points[i];
        Line(gw, p - a, p + a);
        Line(gw, p - b, p + b);
        Line(gw, p - c, p + c);
        // Halved axes span a cube whose corners stay within the arms' reach: for s = 2 the arms
        // end 2 from p and the corners about 1.73.
        a = a * 0.5f, b = b * 0.5f, c = c * 0.5f;
        Line(gw, p - a - b - c, p + a + b + c);
        Line(gw, p + a - b - c, p - a + b + c);
        Line(gw, p - a + b - c, p + a - b + c);
        Line(gw, p - a - b + c, p + a + b - c);
    }
    return EscapePressed() ? TRUE : FALSE;
}

// Also switches the drawing: the flakes mode installs display and sets its owner, without which
// DrawParticle draws no lines.
MarkerType ABombObject::GetMarkerType() {
    switch (IntAt(ABOMB_DISPLAY, 0)) {
        case ABOMB_DISPLAY_FLAKES:
            display.owner = this;
            parts.SetCustomDraw(&display);
            return POINT_MRKR;
        case ABOMB_DISPLAY_DOTS:
            parts.SetCustomDraw(nullptr);
            return POINT_MRKR;
        case ABOMB_DISPLAY_TICKS:
            parts.SetCustomDraw(nullptr);
            return PLUS_SIGN_MRKR;
        default:
            return PLUS_SIGN_MRKR;
    }
}

void ABombObject::GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    if (IntAt(ABOMB_DISPLAY, 0) != ABOMB_DISPLAY_FLAKES) {
        SimpleParticle::GetWorldBoundBox(t, inode, vpt, box);
        return;
    }
    Matrix3 tm = inode ? inode->GetObjTMBeforeWSM(t) : Matrix3();
    // The emitter mesh is rebuilt when its validity does not cover t.
    if (!mvalid.InInterval(t))
        BuildEmitter(t, mesh);
    box = mesh.getBoundingBox(&tm);
    // The particles as the last update left them; nothing is advanced here.
    Box3 flakes;
    for (int i = 0; i < parts.Count() && i < parts.ages.Count(); ++i) {
        // The old position of a free slot would stretch the box.
        if (parts.ages[i] < 0)
            continue;
        float s = SlotSize(parts, records, i);
        const Point3 &p = parts.points[i];
        flakes += p;
        // No part of a flake lies farther than s from p, whatever its tumble, so s along each
        // world axis covers it without calling RandomTumble: p.x = 10 and s = 2 give 8 to 12.
        for (const Point3 &axis : {Point3::XAxis, Point3::YAxis, Point3::ZAxis}) {
            flakes += p + axis * s;
            flakes += p - axis * s;
        }
    }
    if (!flakes.IsEmpty())
        box += flakes;
}
