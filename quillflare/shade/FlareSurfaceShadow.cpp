// The render effect's surface shadow pass: every scene surface of a line that
// receives shadows is darkened by what the shadow-casting blobs between it and
// each light take away.
#include <cmath>
#include <new>
#include <vector>

#include "host/inode.h"
#include "host/interface.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareShadeContext.h"
#include "quillflare/shade/FlareSurfaceShadow.h"

namespace {

// Pre-order, as the host's search by render id walks: the first node that
// holds an id decides for it.
void MarkShadowless(INode *node, std::vector<unsigned char> &ids, std::vector<unsigned char> &seen) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode *c = node->GetChildNode(i);
        if (!c)
            continue;
        WORD id = c->GetRenderID();
        if (id < ids.size() && !seen[id]) {
            seen[id] = 1;
            ids[id] = c->RcvShadows() ? 0 : 1;
        }
        MarkShadowless(c, ids, seen);
    }
}

}  // namespace

void FlareRenderer::IndexShadowReceivers() {
    shadowlessIds.clear();
    if (!shadowsOn || !nodeRenderIdChannel || !ip || !ip->GetRootNode())
        return;
    // Without memory for the table each pixel asks for its node.
    try {
        shadowlessIds.assign(0x10000, 0);
        std::vector<unsigned char> seen(0x10000, 0);
        MarkShadowless(ip->GetRootNode(), shadowlessIds, seen);
    } catch (const std::bad_alloc &) {
        shadowlessIds.clear();
    }
}

int FlareFrameView::ApplyClusterShadows(RowSample *row, int line) const {
    if (IsListEmpty(const_cast<ListHeader *>(&blobs)) || !shadowLists || clusters.Count() == 0)
        return 0;
    // The lights are the first cluster's; its table may be missing.
    FlareLightList *lights = clusters[0].lights;
    if (!lights || line < 0 || line >= height)
        return 0;
    FlareShadeContext sc(renderInfo, field);
    auto lightOf = [&](int i, LightDesc **light, ObjLightDesc **castsShadow, ListHeader **list) {
        ObjLightDesc *l = lights->Light(i);
        *light = l, *castsShadow = l, *list = ShadowList(i);
    };
    auto trace = [&](Ray *ray, float maxT, ListHeader *list, Color *acc, float *alpha, LightDesc *light) {
        return TraceBlobs(ray, maxT, list, acc, alpha, FLARE_SAMPLE_SHADOW, light);
    };
    int marked = 0;
    for (int x = 0; x < width; ++x) {
        const size_t pix = size_t(line) * width + x;
        const float Z = depthIn[pix];
        if (Z <= FLARE_NO_DEPTH)
            continue;
        if (nodeRenderIdChannel) {
            WORD id = nodeRenderIdChannel[pix];
            if (!shadowlessIds.empty()) {
                if (shadowlessIds[id])
                    continue;
            } else if (INode *node = ip ? ip->GetINodeFromRenderID(id) : nullptr) {
                if (!node->RcvShadows())
                    continue;
            }
        }
        Point3 P;
        CameraPointAtDepth(&P, float(x), float(line), Z);
        sc.p = P;
        Color lit(0.0f, 0.0f, 0.0f), shadowed(0.0f, 0.0f, 0.0f);
        // A light right at the surface point: the rest of the line keeps its colour.
        if (!LightAtSurface(sc, P, lights->Count(), lightOf, trace, shadowColorFilter, &lit, &shadowed, &marked))
            return marked;
        if (marked)
            RelightSurface(row[x], lit, shadowed);
    }
    return marked;
}
