// The G-buffer: what a render leaves beside the image, pixel by pixel. Each
// channel is one flat array over the raster (the nearest surface of every pixel);
// behind that first layer a pixel may carry further layers, one per surface that
// is visible in some part of the pixel, nearest first. Readers walk those layers
// line by line and pixel by pixel; the renderer fills them through a writer.
#pragma once

#include <windows.h>

#include <vector>

#include "host/api.h"
#include "host/maths.h"

// Channel indices; the channel bit of index i is 1 << i.
enum {
    GB_Z = 0,               // float: camera-space z of the surface (the camera looks along -z)
    GB_MTL_ID = 1,          // BYTE: material id of the surface's face
    GB_NODE_ID = 2,         // WORD: the node's G-buffer id
    GB_UV = 3,              // Point2: texture coordinates
    GB_NORMAL = 4,          // DWORD: camera-space normal, compressed (CompressNormal)
    GB_REALPIX = 5,         // RealPixel: the surface's own colour, shared exponent
    GB_COVERAGE = 6,        // BYTE: share of the pixel the surface covers, 255 = all of it
    GB_BG = 7,              // Color24: the colour behind the surface
    GB_NODE_RENDER_ID = 8,  // WORD: index of the node's render instance
    NUMGBCHAN = 9
};

#define BMM_CHAN_NONE 0
#define BMM_CHAN_Z (1 << GB_Z)
#define BMM_CHAN_MTL_ID (1 << GB_MTL_ID)
#define BMM_CHAN_NODE_ID (1 << GB_NODE_ID)
#define BMM_CHAN_UV (1 << GB_UV)
#define BMM_CHAN_NORMAL (1 << GB_NORMAL)
#define BMM_CHAN_REALPIX (1 << GB_REALPIX)
#define BMM_CHAN_COVERAGE (1 << GB_COVERAGE)
#define BMM_CHAN_BG (1 << GB_BG)
#define BMM_CHAN_NODE_RENDER_ID (1 << GB_NODE_RENDER_ID)
#define BMM_CHAN_ALL 0x1FF

// Element types of the channels, as GetChannel reports them.
#define BMM_CHAN_TYPE_UNKNOWN 0
#define BMM_CHAN_TYPE_8 2
#define BMM_CHAN_TYPE_16 3
#define BMM_CHAN_TYPE_32 4
#define BMM_CHAN_TYPE_64 6
#define BMM_CHAN_TYPE_24 8

// What a channel holds where nothing was rendered.
#define GB_BACKGROUND_Z (-1.0e30f)
#define GB_NO_ID 0xFFFF
#define GB_NO_MTL 0xFF

struct Color24 {
    BYTE r, g, b;
};

// A colour as three mantissas and a shared exponent.
struct RealPixel {
    BYTE r, g, b, e;
};
HOST_API RealPixel MakeRealPixel(float r, float g, float b);
HOST_API void ExpandRealPixel(const RealPixel &rp, float &r, float &g, float &b);

// A unit normal in 32 bits: x and y in 15 bits each (-1..1), bit 30 the sign of z.
HOST_API DWORD CompressNormal(const Point3 &n);
HOST_API Point3 DeCompressNormal(DWORD n);

// Bytes per pixel and element type of a channel index; 0 for an unknown index.
HOST_API int GBDataSize(int chan);
HOST_API ULONG GBChannelType(int chan);

class GBuffer;

// Walks the layers of a G-buffer: StartLine, then StartPixel for a pixel of the
// line (layer 0), then StartNextLayer for each layer behind it.
class HOST_API GBufReader {
public:
    explicit GBufReader(GBuffer *gb) : gb(gb) {}
    // 1 when y is a line of the raster, else 0 (and no pixel can be started).
    int StartLine(int y);
    // Moves to the first layer of pixel x of the line; FALSE when nothing was
    // rendered there.
    BOOL StartPixel(int x);
    // Moves to the layer behind the current one; FALSE when there is none.
    BOOL StartNextLayer();
    // Copies the current layer's value of channel chan (a GB_ index); FALSE
    // without a current layer or when the channel is not present.
    BOOL ReadChannelData(int chan, void *data);

private:
    GBuffer *gb;
    int line = -1;
    int pixel = -1;
    int layer = -2;  // -1 the pixel's first layer (the flat channels), >= 0 an extra layer
};

// Fills layers the same way: StartPixel makes the pixel's first layer current,
// StartNextLayer appends a layer behind the current one. Writing a pixel anew
// drops the layers it had behind the first.
class HOST_API GBufWriter {
public:
    explicit GBufWriter(GBuffer *gb) : gb(gb) {}
    int StartLine(int y);
    BOOL StartPixel(int x);
    BOOL StartNextLayer();
    BOOL WriteChannelData(int chan, const void *data);

private:
    GBuffer *gb;
    int line = -1;
    int pixel = -1;
    int layer = -2;
};

class HOST_API GBuffer {
public:
    GBuffer() {}
    GBuffer(const GBuffer &) = delete;
    GBuffer &operator=(const GBuffer &) = delete;

    // Sizes the raster; the channels present are remade, filled as background.
    void SetRasterSize(int w, int h);
    int Width() const { return width; }
    int Height() const { return height; }

    // Adds the channels of mask (filled as background); answers the channels present.
    ULONG CreateChannels(ULONG mask);
    void DeleteChannels(ULONG mask);
    ULONG ChannelsPresent() const { return present; }
    // The flat array of one channel (a BMM_CHAN_ bit) and its element type; null
    // when the channel is not present.
    void *GetChannel(ULONG channelID, ULONG &chanType);

    // Every pixel back to background, extra layers dropped.
    void InitBuffer();
    // Number of layers of a pixel (0 where nothing was rendered).
    int NumLayers(int x, int y) const;

    GBufReader *CreateReader() { return new GBufReader(this); }
    void DestroyReader(GBufReader *r) { delete r; }
    GBufWriter *CreateWriter() { return new GBufWriter(this); }
    void DestroyWriter(GBufWriter *w) { delete w; }

private:
    friend class GBufReader;
    friend class GBufWriter;
    struct Layer {
        BYTE data[NUMGBCHAN][8];
        int next;
    };
    enum { kNoLayer = -2, kFirstOnly = -1 };
    BYTE *Flat(int chan, int index) { return channels[chan].data() + size_t(index) * GBDataSize(chan); }
    void ClearChannel(int chan);

    int width = 0, height = 0;
    ULONG present = 0;
    std::vector<BYTE> channels[NUMGBCHAN];
    std::vector<int> head;  // per pixel: kNoLayer, kFirstOnly or the first extra layer
    std::vector<Layer> pool;
};
