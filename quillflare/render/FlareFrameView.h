// What the render effect's workers read while they shade one field: the
// frame's camera, the gathered clusters, blobs and shadow lists with their
// index by line, the G-buffer channels as the scene render left them, and
// the rules of how a shaded line is written back. The render thread fills it
// in (FlareRenderer) before the workers start and leaves it alone until they
// have ended; a worker holds it as a const view and only calls the shading
// below, which writes nothing but the caller's row and, at the anti-aliased
// edge pixels of the caller's own line, the background channel.
#pragma once

#include <vector>

#include "quillflare/shade/FlareBlobEntry.h"
#include "quillflare/shade/FlareGather.h"

class GBuffer;
class GBufReader;
class LightDesc;
class RenderInfo;
class ShadeContext;
class FlareLightList;
class FlareShadeContext;
struct RowSample;

class FlareFrameView : public FlareGatherState {
public:
    // The camera of the field: its render information (null: camera and
    // screen space are one), the field index and the image's size and
    // 1 / pixel aspect.
    RenderInfo *renderInfo = nullptr;
    int field = 0;
    int width = 0, height = 0;
    float invAspect = 1.0f;

    // The G-buffer as the shading reads it. depthIn is the depth the scene
    // render left (a copy of the Z channel while the lines write their own
    // depth into the channel, see FlareRenderer::BeginWorkerDepth); the
    // background channel (three bytes a pixel) is also written, at the edge
    // pixels of the line being shaded only.
    const float *depthIn = nullptr;
    const unsigned char *coverageChannel = nullptr;
    unsigned char *bgChannel = nullptr;
    const unsigned int *normalChannel = nullptr;
    const unsigned short *nodeRenderIdChannel = nullptr;
    GBuffer *gbuffer = nullptr;

    // How a shaded line goes back into the image ("Affect to Alpha", "Affect
    // to Z"), and whether its depth is kept at all: while rowDepthUnused is
    // set a blob entered behind the surface of a pixel that is not an
    // anti-aliased edge adds nothing to its colour, alpha or density, and is
    // not shaded.
    int affectAlpha = 1;
    int affectZ = 0;
    int rowDepthUnused = 0;

    // The blobs covering each line, in list order, and by node render id 1
    // for a node that receives no shadows (FlareRenderer::BuildBlobList).
    std::vector<int> rowStart;
    std::vector<BlobNode *> rowNodes;
    std::vector<unsigned char> shadowlessIds;

    float ScreenRadius(float r, const Point3 &camPos) const {
        return ScreenRadiusOf(renderInfo, r, camPos, invAspect);
    }
    void CameraPointAtDepth(Point3 *out, float sx, float sy, float z) const;
    // The world-to-camera matrix of the field (identity without render information).
    Matrix3 WorldToCam() const;

    // Shading (thread-safe: these only read the frame and write the caller's
    // row, accumulators and the background channel of the caller's line).
    //
    // One blob by one ray: 1 on a hit, with colour and density (in: the
    // incoming factor of modes 1 and 2), the raw density and, when asked, the
    // blob-space entry point and chord length.
    int SampleBlob(FlareShadeContext &sc, BlobNode *node, Ray ray, float maxT, Color *colour, float *density,
                   float *rawDensity, int mode, LightDesc *light, Point3 *entry = nullptr,
                   float *chord = nullptr) const;
    // SampleBlob in its two steps: where the ray meets the blob (1 on a hit),
    // then the colour and density there (density in: the incoming factor).
    int EnterBlob(const BlobRecord &rec, const Ray &ray, float maxT, int mode, LightDesc *light, BlobEntry *hit) const;
    void ShadeEntry(FlareShadeContext &sc, const BlobRecord &rec, const BlobEntry &hit, int mode, Color *colour,
                    float *density, float *rawDensity) const;
    // One blob over line `line` of the image, composited into row (width
    // samples). reader, when given, must be on the line (StartLine).
    void ShadeBlobRow(BlobNode *node, RowSample *row, int line, GBufReader *reader) const;
    // The per-pixel step of ShadeBlobRow, for pixel x of the line, without
    // the screen-square tests.
    void ShadeBlobPixel(FlareShadeContext &sc, BlobNode *node, RowSample *row, int x, int line,
                        GBufReader *reader) const;
    // Every blob of the list over the line, far to near, visiting only the
    // blobs and pixels their screen squares cover: the same row as
    // ShadeBlobRow for every node in list order. Positions reader itself.
    void ShadeRow(RowSample *row, int line, GBufReader *reader) const;
    // One ray through a list of blobs, composited over colourAcc; 1 when a
    // blob was sampled.
    int TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                   LightDesc *light) const;
    // The light reaching sc's point through the shadow lists.
    void IlluminateUltra(Color *out, ShadeContext &sc, FlareLightList *lights) const;
    // Darkens the scene surfaces of the line behind shadow-casting blobs; 1
    // when some pixel of the line lies in a shadow.
    int ApplyClusterShadows(RowSample *row, int line) const;
    // The depth behind the anti-aliased edge pixel (x, line) when there is no
    // G-buffer reader, guessed from the coverage of its neighbours: the first
    // side with less coverage is walked out of the edge, and the depth where
    // the walk ends is taken.
    float DepthBehindEdge(int x, int line) const;
};
