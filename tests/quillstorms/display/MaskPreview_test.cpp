// The viewport mask preview: the texel layout per material id, coverage of
// the texel centres, the colours (clamped), the textures built from the
// grids (uncovered texels filled from their neighbours), the drawing with
// normalised coordinates that follow edits of the mapping, and the failures.
#include <gtest/gtest.h>

#include <cmath>

#include "host/gwrecorder.h"
#include "host/mesh.h"
#include "host/mtl.h"
#include "host/shade.h"
#include "quillstorms/display/QuillstormsMaskPreview.h"

namespace {

// A map whose colour is fixed, or follows the texture coordinates.
class TestMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5C0001, 1); }
    AColor EvalColor(ShadeContext &sc) override {
        ++evaluations;
        if (followUV) {
            Point3 uv = sc.UVW(1);
            return AColor(uv.x, uv.y, 0.0f, 1.0f);
        }
        return colour;
    }
    ULONG Requirements(int) override { return MTLREQ_UV; }
    AColor colour = AColor(0.25f, 0.5f, 0.75f, 1.0f);
    bool followUV = false;
    int evaluations = 0;
};

// A unit square of two triangles in the XY plane, mapped 0..1, of material id.
void AddSquare(Mesh &m, float x0, int id, bool both = true) {
    int v = m.getNumVerts(), f = m.getNumFaces(), t = m.getNumTVerts();
    m.setNumVerts(v + 4, TRUE);
    m.setNumTVerts(t + 4, TRUE);
    for (int i = 0; i < 4; ++i) {
        Point3 p(float(i & 1), float(i >> 1), 0.0f);
        m.setVert(v + i, p + Point3(x0, 0.0f, 0.0f));
        m.setTVert(t + i, p);
    }
    int faces = both ? 2 : 1;
    m.setNumFaces(f + faces, TRUE);
    m.setNumTVFaces(f + faces, TRUE);
    m.faces[f].setVerts(v, v + 1, v + 3);
    m.tvFace[f].setTVerts(t, t + 1, t + 3);
    m.faces[f].setMatID(MtlID(id));
    if (both) {
        m.faces[f + 1].setVerts(v, v + 3, v + 2);
        m.tvFace[f + 1].setTVerts(t, t + 3, t + 2);
        m.faces[f + 1].setMatID(MtlID(id));
    }
}

int Covered(const MaskPreviewCache &c, int first, int count) {
    int n = 0;
    for (int i = first; i < first + count; ++i)
        n += c.texels[i].x != PREVIEW_UNCOVERED;
    return n;
}

TEST(MaskPreview, OneGridPerUsedMaterialIdInTheOrderOfFirstUse) {
    Mesh mesh;
    AddSquare(mesh, 0.0f, 3);
    AddSquare(mesh, 2.0f, 1);
    TestMap map;
    MaskPreviewCache cache;
    cache.width = 32;
    cache.height = 16;
    ASSERT_TRUE(cache.BakeMap(&mesh, nullptr, 0, &map, nullptr));
    EXPECT_EQ(cache.texelCount, 2 * 512);
    EXPECT_EQ(cache.NumMaterials(), 4);
    EXPECT_TRUE(cache.idRanges[3].used);
    EXPECT_TRUE(cache.idRanges[1].used);
    EXPECT_FALSE(cache.idRanges[0].used);
    EXPECT_FALSE(cache.idRanges[2].used);
    EXPECT_EQ(cache.idRanges[3].firstTexel, 0) << "id 3's face comes first in the list";
    EXPECT_EQ(cache.idRanges[1].firstTexel, 512);
    EXPECT_EQ(Covered(cache, 0, 1024), 1024) << "two triangles cover their whole square";
    EXPECT_EQ(cache.GetMeshBox().pmax.x, 3.0f);

    // Only the listed faces get grids (the ranges still come from every face).
    int faces[] = {2, 3};
    ASSERT_TRUE(cache.BakeMap(&mesh, faces, 2, &map, nullptr));
    EXPECT_EQ(cache.texelCount, 512);
    EXPECT_EQ(cache.idRanges[1].firstTexel, 0);
    EXPECT_FALSE(cache.idRanges[3].used);

    // The viewport materials: textured for used ids, plain for the others.
    RecordingViewExp view(Point3(0.0f, 0.0f, 100.0f), Point3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(cache.BakeMap(&mesh, nullptr, 0, &map, &view));
    Material *m = cache.GetViewportMaterials(&view);
    ASSERT_NE(m, nullptr);
    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(m[id].texture.useTex, id == 1 || id == 3) << id;
        EXPECT_FLOAT_EQ(m[id].selfIllum, 1.0f);
        EXPECT_EQ(m[id].Kd, Point3(0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(cache.GetViewportMaterials(&view), m) << "built once per bake";
    cache.Free(&view);
}

TEST(MaskPreview, ATriangleCoversTheCentresInsideItEdgesIncluded) {
    Mesh mesh;
    AddSquare(mesh, 0.0f, 0, false);  // the triangle (0,0) (1,0) (1,1)
    TestMap map;
    MaskPreviewCache cache;
    cache.width = 4;
    cache.height = 4;
    ASSERT_TRUE(cache.BakeMap(&mesh, nullptr, 0, &map, nullptr));
    // Centres at (i + 0.5) / 4: inside when v <= u, the diagonal included.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cache.texels[j * 4 + i].x != PREVIEW_UNCOVERED, j <= i) << i << "," << j;
    Point3 c = cache.texels[3];
    EXPECT_FLOAT_EQ(c.x, 0.25f);
    EXPECT_FLOAT_EQ(c.z, 0.75f);
}

TEST(MaskPreview, ColoursAreClampedAndBecomeSixteenBitTexelsFilledFromNeighbours) {
    Mesh mesh;
    AddSquare(mesh, 0.0f, 0, false);
    TestMap map;
    map.colour = AColor(2.0f, -1.0f, 0.5f, 1.0f);
    MaskPreviewCache cache;
    cache.width = 4;
    cache.height = 4;
    ASSERT_TRUE(cache.BakeMap(&mesh, nullptr, 0, &map, nullptr));
    EXPECT_EQ(cache.texels[0], Point3(1.0f, 0.0f, 0.5f)) << "above 1 to 1, below 0 to 0";

    // Texel row 1 (v 0.25..0.5): column 0 is uncovered, column 1 covered.
    EXPECT_EQ(cache.texels[4].x, PREVIEW_UNCOVERED);
    EXPECT_NE(cache.texels[5].x, PREVIEW_UNCOVERED);
    // Row 3: an uncovered texel between two covered ones of other colours.
    cache.texels[12] = Point3(0.0f, 1.0f, 0.0f);
    cache.texels[13] = Point3(PREVIEW_UNCOVERED, 0.0f, 0.0f);
    cache.texels[14] = Point3(0.0f, 0.0f, 1.0f);

    RecordingViewExp view(Point3(0.0f, 0.0f, 100.0f), Point3(0.0f, 0.0f, 0.0f));
    Material *m = cache.GetViewportMaterials(&view);
    ASSERT_TRUE(m && m[0].texture.useTex);
    DWORD_PTR handle = m[0].texture.textHandle;
    const int S = view.gw.getTextureSize();  // 128: 32 pixels per texel
    struct Probe {
        const char *name;
        int x, y;  // texture pixel (column, row of the texel grid: row 0 first)
        DWORD rgb;
    } probes[] = {
        {"a covered texel, 65535 at 1.0", 0, 0, 0xFF007F},
        {"uncovered, no left neighbour: the right one", 0, 1, 0xFF007F},
        {"between two: the left one first", 1, 3, 0x00FF00},
        {"the covered right one", 2, 3, 0x0000FF},
    };
    for (const Probe &p : probes) {
        DWORD rgb = 0;
        // The bitmap's row y holds texel row y * height / S; a DIB keeps the
        // last bitmap row at the bottom.
        ASSERT_TRUE(GetTexturePixel(handle, p.x * S / 4 + 3, p.y * S / 4 + 3, &rgb)) << p.name;
        EXPECT_EQ(rgb, p.rgb) << p.name;
    }
    cache.Free(&view);
    DWORD rgb;
    EXPECT_FALSE(GetTexturePixel(handle, 0, 0, &rgb)) << "the handle was released";
}

TEST(MaskPreview, NothingIsBakedWithoutTheChosenChannelOrASize) {
    Mesh plain;
    MakeBoxMesh(plain, 2.0f, 2.0f, 2.0f);  // no texture coordinates
    Mesh mapped;
    AddSquare(mapped, 0.0f, 0);
    TestMap map;
    struct Case {
        const char *name;
        Mesh *mesh;
        int uvwSource;
        uint16_t width, height;
        bool nullFacesWithCount;
    } cases[] = {
        {"no mesh", nullptr, 0, 8, 8, false},
        {"no texture coordinates on channel 1", &plain, 1, 8, 8, false},
        {"no vertex colours on channel 2", &mapped, 2, 8, 8, false},
        {"width 0", &mapped, 0, 0, 8, false},
        {"height 0", &mapped, 0, 8, 0, false},
        {"a count without faces", &mapped, 0, 8, 8, true},
        {"more texels than the preview takes", &mapped, 0, 65535, 65535, false},
    };
    for (const Case &c : cases) {
        MaskPreviewCache cache;
        cache.uvwSource = c.uvwSource;
        cache.width = c.width;
        cache.height = c.height;
        EXPECT_FALSE(cache.BakeMap(c.mesh, nullptr, c.nullFacesWithCount ? 3 : 0, &map, nullptr)) << c.name;
        EXPECT_EQ(cache.texels, nullptr) << c.name;
        EXPECT_EQ(cache.texelCount, 0) << c.name;
        EXPECT_EQ(cache.NumMaterials(), 0) << c.name;
    }
}

TEST(MaskPreview, DrawingUsesNormalisedCoordinatesThatFollowMappingEdits) {
    Mesh mesh;
    AddSquare(mesh, 0.0f, 0);
    for (UVVert &uv : mesh.tVerts)
        uv = uv * 4.0f + Point3(2.0f, 2.0f, 0.0f);  // the range 2..6
    TestMap map;
    MaskPreviewCache cache;
    cache.width = cache.height = 8;
    RecordingViewExp view(Point3(0.0f, 0.0f, 100.0f), Point3(0.0f, 0.0f, 0.0f));
    view.gw.setRndLimits(GW_ILLUM | GW_TEXTURE | GW_Z_BUFFER);
    ASSERT_TRUE(cache.BakeMap(&mesh, nullptr, 0, &map, &view));
    Matrix3 tm;
    view.gw.records.clear();
    ASSERT_TRUE(cache.Draw(&view, &mesh, tm, 0));
    ASSERT_EQ(view.gw.records.size(), 2u);
    EXPECT_EQ(view.gw.records[0].uvw[1], Point3(1.0f, 0.0f, 0.0f)) << "2..6 drawn as 0..1";
    EXPECT_TRUE(view.gw.records[0].material.texture.useTex);
    EXPECT_EQ(mesh.tVerts[1], Point3(6.0f, 2.0f, 0.0f)) << "the mesh's own coordinates are put back";
    EXPECT_EQ(view.gw.getRndLimits(), DWORD(GW_ILLUM | GW_TEXTURE | GW_Z_BUFFER));

    // The user moves a texture vertex after the bake: the drawing follows.
    mesh.tVerts[1] = Point3(4.0f, 2.0f, 0.0f);
    view.gw.records.clear();
    cache.Draw(&view, &mesh, tm, 0);
    EXPECT_EQ(view.gw.records[0].uvw[1], Point3(0.5f, 0.0f, 0.0f));

    // A new self-illumination reaches the drawn materials without a bake.
    int evaluations = map.evaluations;
    cache.SetSelfIllum(0.4f);
    view.gw.records.clear();
    cache.Draw(&view, &mesh, tm, 0);
    EXPECT_FLOAT_EQ(view.gw.records[0].material.selfIllum, 0.4f);
    EXPECT_EQ(map.evaluations, evaluations);
    EXPECT_FALSE(cache.Draw(&view, nullptr, tm, 0));
    cache.Free(&view);
}

}  // namespace
