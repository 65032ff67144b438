// A hand-made frame of the render effect for the shading tests: a 64 x 48
// perspective view from the origin down -z (100 pixels per unit at distance
// 1), G-buffer channels of its own, one cluster with a flat gradient, and
// blobs placed by hand from the farthest to the nearest.
#pragma once

#include <vector>

#include "tests/quillflare/FlareFixture.h"

#include "host/renderinfo.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareShade.h"
#include "vantor/core/Gradient.h"

// A round blob of cluster cl at pos, in no list yet.
inline BlobNode *NewRoundBlob(ClusterRecord *cl, Point3 pos, float radius, float transparency) {
    auto *node = new BlobNode;
    auto *rec = new BlobRecord;
    node->record = rec;
    rec->cluster = cl;
    rec->pos = pos;
    rec->radius = radius;
    rec->transparency = transparency;
    rec->toWorld.IdentityMatrix();
    rec->toWorld.SetTrans(pos);
    rec->toLocal = Inverse(rec->toWorld);
    rec->bounds = Box3(pos - Point3(radius, radius, radius), pos + Point3(radius, radius, radius));
    return node;
}

class ShadeFrame : public FlareScene {
protected:
    static constexpr int W = 64, H = 48;

    void SetUp() override {
        FlareScene::SetUp();
        ri.projType = ProjPerspective;
        ri.kx = ri.ky = 100.0f;
        ri.xc = 32.0f, ri.yc = 24.0f;
        fr.renderInfo = &ri;
        fr.width = W, fr.height = H;
        fr.invAspect = 1.0f;
        z.assign(W * H, FLARE_NO_DEPTH);
        cov.assign(W * H, 0);
        bg.assign(W * H * 3, 0);
        fr.depthIn = z.data();
        fr.coverageChannel = cov.data();
        fr.bgChannel = bg.data();
        SetFlat(&grad, Color(1.0f, 0.5f, 0.25f), 0.8f);
        // Two clusters alike; blobs point into this table, which never grows here.
        ClusterRecord cl;
        cl.particleGradient = &grad;
        cl.visibility = 1.0f;
        cl.shadowDarkness = 1.0f;
        fr.clusters.Append(1, &cl);
        fr.clusters.Append(1, &cl);
    }
    void TearDown() override {
        FreeBlobList(&fr.blobs);
        fr.FreeShadowLists();
        for (int i = 0; i < fr.clusters.Count(); ++i)
            fr.clusters[i].lights = nullptr;  // the tests own their light lists
        FlareScene::TearDown();
    }

    static void SetFlat(AColorGradient *g, Color c, float alpha) {
        g->SetColor(0.0f, c);
        g->SetColor(1.0f, c);
        g->SetAlpha(0.0f, alpha);
        g->SetAlpha(1.0f, alpha);
    }
    ClusterRecord &Cluster(int i = 0) { return fr.clusters[i]; }

    // A round blob (added at the tail: callers go from far to near).
    BlobNode *AddBlob(Point3 pos, float radius, float transparency = 0.5f, int cluster = 0) {
        BlobNode *node = NewRoundBlob(&fr.clusters[cluster], pos, radius, transparency);
        BlobRecord *rec = node->record;
        node->camPos = pos * ri.worldToCam[0];
        rec->screenRadius = fr.ScreenRadius(radius, node->camPos);
        Point2 s = ri.MapWorldToScreen(pos, 0);
        rec->screenX = s.x, rec->screenY = s.y;
        AddTail(&fr.blobs, &node->link);
        fr.bounds += rec->bounds;
        return node;
    }

    // A row as the render worker loads it.
    std::vector<RowSample> Row(int line, float r = 0.1f, float g = 0.2f, float b = 0.3f, float a = 0.0f) {
        std::vector<RowSample> row(W);
        for (int x = 0; x < W; ++x)
            row[x] = RowSample{r, g, b, a, 0.0f, z[size_t(line) * W + x]};
        return row;
    }
    void SetPixel(int x, int y, float depth, unsigned char coverage) {
        z[size_t(y) * W + x] = depth;
        cov[size_t(y) * W + x] = coverage;
    }

    RenderInfo ri;
    FlareRenderer fr;
    AColorGradient grad;
    std::vector<float> z;
    std::vector<unsigned char> cov, bg;
};
