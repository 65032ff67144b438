/*
 * Keeps image channels with several layers to a pixel. The first layer lies in one flat array per
 * channel; further layers are records in pool, chained by index from the pixel's entry in head,
 * which otherwise says kNoLayer or kFirstOnly. GBufReader and GBufWriter are cursors over this
 * store, moved by StartLine, StartPixel and StartNextLayer in that order. In both, layer is -2
 * when there is no pixel to use, -1 on the flat layer, and otherwise an index into pool. Helpers
 * pack colours and normals into small fixed forms.
 */
#include "host/gbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "room.h"

namespace {

// Bytes per pixel, indexed by channel number in step with kTypes below. No size may exceed 8, the
// room that ClearChannel gives a background value.
const int kSizes[NUMGBCHAN] = {4, 1, 2, 8, 4, 4, 1, 3, 2};
const ULONG kTypes[NUMGBCHAN] = {BMM_CHAN_TYPE_32, BMM_CHAN_TYPE_8,  BMM_CHAN_TYPE_16,
                                 BMM_CHAN_TYPE_64, BMM_CHAN_TYPE_32, BMM_CHAN_TYPE_32,
                                 BMM_CHAN_TYPE_8,  BMM_CHAN_TYPE_24, BMM_CHAN_TYPE_16};

bool ValidChannel(int chan) {
    return chan >= 0 && chan < NUMGBCHAN;
}

// The background value of a channel, as bytes.
void BackgroundValue(int chan, BYTE *out) {
    // Clears all 8 bytes whatever the channel's size, so out must have room for them.
    std::memset(out, 0, 8);
    if (chan == GB_Z) {
        float z = GB_BACKGROUND_Z;
        std::memcpy(out, &z, 4);
    } else if (chan == GB_NODE_ID || chan == GB_NODE_RENDER_ID) {
        WORD id = GB_NO_ID;
        std::memcpy(out, &id, 2);
    } else if (chan == GB_MTL_ID) {
        out[0] = GB_NO_MTL;
    }
}

// Maps -1..1 onto 0..32767, clamping first: -1 gives 0, 0 gives 16384 (16383.5 rounded) and 1
// gives 32767.
int Quantise15(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int(std::lround((v + 1.0f) * 0.5f * 32767.0f));
}

}  // namespace

// Stores three mantissas under one exponent, chosen so that the largest component lands in
// 128..255. For (1, 0.5, 0.25) frexp gives e = 1, the scale is 128, and the bytes are 128, 64, 32
// with exponent 129.
RealPixel MakeRealPixel(float r, float g, float b) {
    RealPixel rp = {0, 0, 0, 0};
    float m = r > g ? r : g;
    m = m > b ? m : b;
    // Black, and anything too small to scale, becomes all zeros; ExpandRealPixel takes exponent 0
    // to mean black.
    if (m <= 1e-32f)
        return rp;
    int e;
    float scale = std::frexp(m, &e) * 256.0f / m;
    auto mant = [&](float v) { return BYTE(v <= 0.0f ? 0 : (v * scale > 255.0f ? 255 : int(v * scale))); };
    rp.r = mant(r), rp.g = mant(g), rp.b = mant(b);
    rp.e = BYTE(e + 128);
    return rp;
}

void ExpandRealPixel(const RealPixel &rp, float &r, float &g, float &b) {
    if (rp.e == 0) {
        r = g = b = 0.0f;
        return;
    }
    // Takes off the bias of 128 and the 8 mantissa bits. The added half puts the value in the
    // middle of the step lost by truncation: 128 with exponent 129 gives 128.5 / 128, about 1.004.
    float f = std::ldexp(1.0f, int(rp.e) - (128 + 8));
    r = (rp.r + 0.5f) * f, g = (rp.g + 0.5f) * f, b = (rp.b + 0.5f) * f;
}

// x takes bits 0 to 14, y bits 15 to 29, and bit 30 is set for a negative z. The size of z is not
// stored, as it follows from the unit length.
DWORD CompressNormal(const Point3 &n) {
    Point3 u = n.Normalize();
    DWORD w = DWORD(Quantise15(u.x)) | (DWORD(Quantise15(u.y)) << 15);
    if (u.z < 0.0f)
        w |= 1u << 30;
    return w;
}

Point3 DeCompressNormal(DWORD n) {
    float x = float(n & 0x7FFF) / 32767.0f * 2.0f - 1.0f;
    float y = float((n >> 15) & 0x7FFF) / 32767.0f * 2.0f - 1.0f;
    // Rounding of x and y can push this slightly below 0 when z is near 0, hence the test before
    // the root.
    float zz = 1.0f - x * x - y * y;
    float z = zz > 0.0f ? std::sqrt(zz) : 0.0f;
    return Point3(x, y, (n & (1u << 30)) ? -z : z).Normalize();
}

int GBDataSize(int chan) {
    return ValidChannel(chan) ? kSizes[chan] : 0;
}
ULONG GBChannelType(int chan) {
    return ValidChannel(chan) ? kTypes[chan] : BMM_CHAN_TYPE_UNKNOWN;
}

void GBuffer::SetRasterSize(int w, int h) {
    if (w < 0 || h < 0)
        w = h = 0;
    try {
        head.assign(size_t(w) * h, kNoLayer);
        for (int c = 0; c < NUMGBCHAN; ++c)
            if (present & (1u << c))
                channels[c].assign(size_t(w) * h * kSizes[c], 0);
    } catch (const std::bad_alloc &) {
        // Without memory for that size the buffer is empty, with no channel.
        w = h = 0;
        head.clear();
        for (int c = 0; c < NUMGBCHAN; ++c)
            channels[c].clear();
        present = 0;
    }
    // The size must be in place before ClearChannel, which works out its pixel count from it. The
    // pool is emptied because head no longer refers to it.
    width = w, height = h;
    pool.clear();
    for (int c = 0; c < NUMGBCHAN; ++c)
        if (present & (1u << c))
            ClearChannel(c);
}

// Answers all the channels now present, not just the new ones, so a caller can see which of its
// requests failed. Channels that already exist keep their contents.
ULONG GBuffer::CreateChannels(ULONG mask) {
    for (int c = 0; c < NUMGBCHAN; ++c)
        if ((mask & (1u << c)) && !(present & (1u << c))) {
            try {
                channels[c].assign(size_t(width) * height * kSizes[c], 0);
            } catch (const std::bad_alloc &) {
                continue;  // no memory for it: the channel is not present
            }
            ClearChannel(c);
            present |= 1u << c;
        }
    return present;
}

void GBuffer::DeleteChannels(ULONG mask) {
    for (int c = 0; c < NUMGBCHAN; ++c)
        if (mask & (1u << c)) {
            channels[c].clear();
            channels[c].shrink_to_fit();
            present &= ~(1u << c);
        }
}

// channelID must be a single bit; a mask of several matches no channel. The pointer leads into the
// channel's own array and must not be used after a resize or after the channel is deleted.
void *GBuffer::GetChannel(ULONG channelID, ULONG &chanType) {
    for (int c = 0; c < NUMGBCHAN; ++c)
        if (channelID == (1u << c)) {
            if (!(present & channelID))
                break;
            chanType = kTypes[c];
            return channels[c].data();
        }
    chanType = BMM_CHAN_TYPE_UNKNOWN;
    return nullptr;
}

// Needs the channel's array at full size already. It does not look at present, as CreateChannels
// calls it before setting the bit.
void GBuffer::ClearChannel(int chan) {
    BYTE value[8];
    BackgroundValue(chan, value);
    int size = kSizes[chan];
    BYTE *p = channels[chan].data();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += size)
        std::memcpy(p, value, size);
}

void GBuffer::InitBuffer() {
    // The head keeps its size once set, so this needs no memory.
    std::fill(head.begin(), head.end(), kNoLayer);
    if (head.size() != size_t(width) * height)
        SetRasterSize(width, height);
    pool.clear();
    for (int c = 0; c < NUMGBCHAN; ++c)
        if (present & (1u << c))
            ClearChannel(c);
}

// A kFirstOnly pixel skips the loop and counts 1. With head at 4, pool[4].next at 7 and
// pool[7].next at -1, the answer is 3.
int GBuffer::NumLayers(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    int h = head[size_t(y) * width + x];
    if (h == kNoLayer)
        return 0;
    int n = 1;
    for (; h >= 0; h = pool[h].next)
        ++n;
    return n;
}

int GBufReader::StartLine(int y) {
    pixel = -1;
    layer = -2;
    if (!gb || y < 0 || y >= gb->height) {
        line = -1;
        return 0;
    }
    line = y;
    return 1;
}

BOOL GBufReader::StartPixel(int x) {
    layer = -2;
    pixel = -1;
    // A null gb never gets past this test, because StartLine then leaves line at -1.
    if (line < 0 || x < 0 || x >= gb->width)
        return FALSE;
    pixel = x;
    if (gb->head[size_t(line) * gb->width + x] == GBuffer::kNoLayer)
        return FALSE;
    layer = -1;
    return TRUE;
}

// At the end of the chain this answers FALSE and leaves the cursor on the last layer, which can
// still be read.
BOOL GBufReader::StartNextLayer() {
    if (pixel < 0 || layer == -2)
        return FALSE;
    int next = layer == -1 ? gb->head[size_t(line) * gb->width + pixel] : gb->pool[layer].next;
    if (next < 0)
        return FALSE;
    layer = next;
    return TRUE;
}

BOOL GBufReader::ReadChannelData(int chan, void *data) {
    if (!ValidChannel(chan) || !data || layer == -2 || !(gb->present & (1u << chan)))
        return FALSE;
    const BYTE *src = layer == -1 ? gb->Flat(chan, line * gb->width + pixel) : gb->pool[layer].data[chan];
    std::memcpy(data, src, kSizes[chan]);
    return TRUE;
}

int GBufWriter::StartLine(int y) {
    pixel = -1;
    layer = -2;
    if (!gb || y < 0 || y >= gb->height) {
        line = -1;
        return 0;
    }
    line = y;
    return 1;
}

BOOL GBufWriter::StartPixel(int x) {
    layer = -2;
    pixel = -1;
    if (line < 0 || x < 0 || x >= gb->width)
        return FALSE;
    pixel = x;
    layer = -1;
    // Cuts off any layers the pixel had. Their records stay in pool, unreachable, until the pool
    // is cleared; the flat values stay until overwritten.
    gb->head[size_t(line) * gb->width + x] = GBuffer::kFirstOnly;
    return TRUE;
}

BOOL GBufWriter::StartNextLayer() {
    if (pixel < 0 || layer == -2)
        return FALSE;
    GBuffer::Layer l;
    // Channels the caller does not write then read back as background.
    for (int c = 0; c < NUMGBCHAN; ++c)
        BackgroundValue(c, l.data[c]);
    l.next = -1;
    if (!RoomForOne(gb->pool))
        return FALSE;  // no memory for another layer
    // Layers are linked by index, not by address, because push_back may move the whole pool.
    int index = int(gb->pool.size());
    gb->pool.push_back(l);
    // The new layer hangs from head when it follows the flat layer, otherwise from the layer just
    // written, so the chain keeps the order of writing.
    if (layer == -1)
        gb->head[size_t(line) * gb->width + pixel] = index;
    else
        gb->pool[layer].next = index;
    layer = index;
    return TRUE;
}

BOOL GBufWriter::WriteChannelData(int chan, const void *data) {
    if (!ValidChannel(chan) || !data || layer == -2 || !(gb->present & (1u << chan)))
        return FALSE;
    BYTE *dst = layer == -1 ? gb->Flat(chan, line * gb->width + pixel) : gb->pool[layer].data[chan];
    std::memcpy(dst, data, kSizes[chan]);
    return TRUE;
}
