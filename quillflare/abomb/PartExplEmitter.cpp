// The emitter icon of the explosion system: its rectangle, seen from above and
// from below, and a line from its centre along local -Z, the emission
// direction, of length (width + height) / 4.
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"

namespace {

struct IconFace {
    int v[3];
    int vis[3];
};

// clang-format off
const IconFace kIconFaces[6] = {
    {{0, 1, 3}, {1, 0, 1}},
    {{1, 2, 3}, {1, 1, 0}},
    {{4, 5, 6}, {1, 1, 0}},
    {{0, 3, 1}, {1, 0, 1}},
    {{1, 3, 2}, {0, 1, 1}},
    {{5, 4, 6}, {1, 0, 0}},
};
// clang-format on

}  // namespace

void ABombObject::BuildEmitter(TimeValue t, Mesh &amesh) {
    Interval iv = FOREVER;
    float width = 0.0f, height = 0.0f;
    if (pblock) {
        pblock->GetValue(ABOMB_EMITTER_WIDTH, t, width, iv);
        pblock->GetValue(ABOMB_EMITTER_HEIGHT, t, height, iv);
    }
    float w = width * 0.5f, h = height * 0.5f;

    amesh.setNumVerts(7);
    amesh.setNumFaces(6);
    amesh.setVert(0, -w, -h, 0.0f);
    amesh.setVert(1, w, -h, 0.0f);
    amesh.setVert(2, w, h, 0.0f);
    amesh.setVert(3, -w, h, 0.0f);
    amesh.setVert(4, 0.0f, 0.0f, 0.0f);
    amesh.setVert(5, 0.0f, 0.0f, -(width + height) * 0.25f);
    amesh.setVert(6, 0.0f, 0.0f, 0.0f);
    for (int f = 0; f < 6; ++f) {
        const IconFace &src = kIconFaces[f];
        Face &face = amesh.faces[f];
        face.setVerts(src.v[0], src.v[1], src.v[2]);
        face.setSmGroup(1);
        face.setEdgeVisFlags(src.vis[0], src.vis[1], src.vis[2]);
    }
    amesh.InvalidateGeomCache();
    mvalid = iv;
}
