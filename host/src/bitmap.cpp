/*
 * Keeps images as one block of pixels with 16 bits per channel, top row first, and turns them into
 * device-independent bitmaps. BitmapManager::Create checks the size before a Bitmap allocates its
 * BitmapStorage, which owns the pixels and, once asked for, the G-buffer and the render info.
 * GetPixels and PutPixels check bounds and per-line failure marks, while Fill, CopyImage and ToDib
 * work on the pixel block directly. The gamma table is separate: each GammaMgr setter rebuilds it,
 * and ToDib uses whatever table its caller passes.
 */
#include "host/bitmap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/renderinfo.h"
#include "room.h"

namespace {

BitmapManager theManager;

// Bitmaps above this many pixels are refused (the pixel store would pass 2 GB).
const long long kMaxPixels = 1LL << 28;

// Pins instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
WORD Clamp16(int v) {
    return WORD(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

// Ordered dither thresholds, 0..15.
const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

BitmapManager *TheManager = &theManager;
GammaMgr gammaMgr;

BitmapStorage::BitmapStorage(int w, int h) : width(w), height(h) {
    // Zeroed memory makes a new bitmap start with all channels 0, alpha included.
    data = static_cast<BMM_Color_64 *>(std::calloc(size_t(w) * h, sizeof(BMM_Color_64)));
    if (!data)
        throw std::bad_alloc();
}

BitmapStorage::~BitmapStorage() {
    std::free(data);
    delete gbuffer;
    delete renderInfo;
}

int BitmapStorage::GetPixels(int x, int y, int pixels, BMM_Color_64 *ptr) const {
    if (!ptr || pixels <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // The vector stays empty until a line is first marked, so the size test also covers bitmaps
    // without marks.
    if (size_t(y) < lineFailures.size() && (lineFailures[y] & BMM_LINE_READ_FAILS))
        return 0;
    // Pixels are addressed as one run, so a request may continue into the next rows: at width 10,
    // x 8 and y 1, five pixels cover indices 18 to 22. Only a run past the last pixel is refused,
    // and then nothing is copied.
    long long start = (long long)y * width + x;
    if (start + pixels > (long long)width * height)
        return 0;
    std::memcpy(ptr, data + start, sizeof(BMM_Color_64) * size_t(pixels));
    return 1;
}

// Follows the same range rules as GetPixels, but looks at the write mark.
int BitmapStorage::PutPixels(int x, int y, int pixels, const BMM_Color_64 *ptr) {
    if (!ptr || pixels <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    if (size_t(y) < lineFailures.size() && (lineFailures[y] & BMM_LINE_WRITE_FAILS))
        return 0;
    long long start = (long long)y * width + x;
    if (start + pixels > (long long)width * height)
        return 0;
    std::memcpy(data + start, ptr, sizeof(BMM_Color_64) * size_t(pixels));
    return 1;
}

void BitmapStorage::SetLineFailure(int y, int what) {
    if (y < 0 || y >= height)
        return;
    // The marks, one byte per row, are allocated when first needed.
    if (lineFailures.empty()) {
        try {
            lineFailures.assign(size_t(height), 0);
        } catch (const std::bad_alloc &) {
            return;  // no memory to mark the line
        }
    }
    // Replaces the line's earlier marks, so a value of 0 clears them.
    lineFailures[y] = BYTE(what & (BMM_LINE_READ_FAILS | BMM_LINE_WRITE_FAILS));
}

ULONG BitmapStorage::CreateChannels(ULONG mask) {
    if (!gbuffer) {
        // A mask without a known channel does not bring a G-buffer into being.
        if (!(mask & BMM_CHAN_ALL))
            return 0;
        gbuffer = new (std::nothrow) GBuffer;
        if (!gbuffer)
            return 0;
        gbuffer->SetRasterSize(width, height);
    }
    return gbuffer->CreateChannels(mask);
}

// Only channels go; the G-buffer object stays until the storage is destroyed.
void BitmapStorage::DeleteChannels(ULONG mask) {
    if (gbuffer)
        gbuffer->DeleteChannels(mask);
}

void *BitmapStorage::GetChannel(ULONG channelID, ULONG &chanType) {
    if (!gbuffer) {
        // Set here too, so the caller can read the type without checking the pointer first.
        chanType = BMM_CHAN_TYPE_UNKNOWN;
        return nullptr;
    }
    return gbuffer->GetChannel(channelID, chanType);
}

// Later calls answer the same object until ClearRenderInfo; null means there was no memory.
RenderInfo *BitmapStorage::AllocRenderInfo() {
    if (!renderInfo)
        renderInfo = new (std::nothrow) RenderInfo;
    return renderInfo;
}

void BitmapStorage::ClearRenderInfo() {
    delete renderInfo;
    // Without the reset the destructor would delete it again and AllocRenderInfo would hand out a
    // dead pointer.
    renderInfo = nullptr;
}

// An aspect of zero or less becomes 1. Failing to get the pixels throws bad_alloc, which
// BitmapManager::Create turns into null.
Bitmap::Bitmap(const BitmapInfo &bi)
    : storage(new BitmapStorage(bi.Width(), bi.Height())),
      aspect(bi.Aspect() > 0.0f ? bi.Aspect() : 1.0f),
      type(bi.Type()),
      flags(bi.Flags()) {}

Bitmap::~Bitmap() {
    delete storage;
}

// Paints nothing: it records the rectangle, with null standing for the whole bitmap.
void Bitmap::RefreshWindow(RECT *rect) {
    RECT r = {0, 0, Width(), Height()};
    if (RoomForOne(refreshed))  // else the refresh is not counted
        refreshed.push_back(rect ? *rect : r);
}

int Bitmap::Fill(int r, int g, int b, int alpha) {
    BMM_Color_64 c = {Clamp16(r), Clamp16(g), Clamp16(b), Clamp16(alpha)};
    BMM_Color_64 *p = storage->Pixels();
    for (size_t i = 0, n = size_t(Width()) * Height(); i < n; ++i)
        p[i] = c;
    return 1;
}

int Bitmap::CopyImage(Bitmap *from, int operation, const BMM_Color_64 &fill) {
    if (!from || operation != COPY_IMAGE_CROP)
        return 0;
    if (from == this)
        return 1;
    // Filling first leaves the fill colour wherever the source does not reach: a 4 by 4 source in
    // a 6 by 5 bitmap leaves columns 4 and 5 and row 4 filled. Equal sizes are overwritten
    // completely and skip this.
    if (from->Width() != Width() || from->Height() != Height())
        Fill(fill);
    int w = from->Width() < Width() ? from->Width() : Width();
    int h = from->Height() < Height() ? from->Height() : Height();
    for (int y = 0; y < h; ++y)
        std::memcpy(storage->Pixels() + size_t(y) * Width(), from->storage->Pixels() + size_t(y) * from->Width(),
                    sizeof(BMM_Color_64) * size_t(w));
    return 1;
}

// The header and the bits share one LocalAlloc block, which the caller releases with LocalFree.
PBITMAPINFO Bitmap::ToDib(int depth, const BYTE *gamma, BOOL dither) {
    if (depth != 24 && depth != 32)
        return nullptr;
    int w = Width(), h = Height();
    int bpp = depth / 8;
    // DIB rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, rounded up to 16.
    size_t stride = (size_t(w) * bpp + 3) & ~size_t(3);
    size_t bytes = sizeof(BITMAPINFOHEADER) + stride * h;
    PBITMAPINFO dib = static_cast<PBITMAPINFO>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
    if (!dib)
        return nullptr;
    BITMAPINFOHEADER &hdr = dib->bmiHeader;
    hdr.biSize = sizeof(BITMAPINFOHEADER);
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = WORD(depth);
    hdr.biCompression = BI_RGB;
    hdr.biSizeImage = DWORD(stride * h);
    BYTE *bits = reinterpret_cast<BYTE *>(dib) + sizeof(BITMAPINFOHEADER);
    const BMM_Color_64 *src = storage->Pixels();
    // The gamma table is indexed by the top 13 bits, so a table passed in needs 8192 entries.
    auto convert = [&](WORD v, int x, int y) -> BYTE {
        // The added value runs from 8 to 248. For v = 4736, halfway between steps 18 and 19, the
        // eight thresholds from 8 up give 19 and the others 18.
        if (dither) {
            // Add a threshold below one 8-bit step before cutting to 8 bits.
            int d = int(v) + kBayer[y & 3][x & 3] * 16 + 8;
            // Without the cap, nearly white values would wrap round to black.
            v = WORD(d > 65535 ? 65535 : d);
        }
        return gamma ? gamma[v >> 3] : BYTE(v >> 8);
    };
    for (int y = 0; y < h; ++y) {
        // A positive biHeight means bottom row first, so rows are written in reverse.
        BYTE *row = bits + stride * size_t(h - 1 - y);
        const BMM_Color_64 *line = src + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            BYTE *px = row + size_t(x) * bpp;
            // DIB pixels are stored blue, green, red; alpha is cut to 8 bits without dither or
            // gamma.
            px[0] = convert(line[x].b, x, y);
            px[1] = convert(line[x].g, x, y);
            px[2] = convert(line[x].r, x, y);
            if (bpp == 4)
                px[3] = BYTE(line[x].a >> 8);
        }
    }
    return dib;
}

Bitmap *BitmapManager::Create(BitmapInfo *bi) {
    // The product is taken in 64 bits so that large sides cannot overflow past the limit; 16384 by
    // 16384 is exactly the limit and is accepted.
    if (!bi || bi->Width() <= 0 || bi->Height() <= 0 || (long long)bi->Width() * bi->Height() > kMaxPixels)
        return nullptr;
    try {
        return new Bitmap(*bi);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GammaMgr::GammaMgr() {
    Build();
}

void GammaMgr::Enable(BOOL on) {
    enable = on ? TRUE : FALSE;
    Build();
}

void GammaMgr::SetDisplayGamma(float g) {
    // Zero or less keeps the old gamma, since Build divides by it.
    if (g > 0.0f)
        dispGamma = g;
    Build();
}

// When disabled the exponent is 1 and the table is a straight ramp. With a gamma of 2.2, an input
// of about half gives 0.73 * 255, or 186.
void GammaMgr::Build() {
    double exponent = enable ? 1.0 / dispGamma : 1.0;
    for (int i = 0; i < GAMMA_TABLE_SIZE; ++i) {
        double v = std::pow(double(i) / (GAMMA_TABLE_SIZE - 1), exponent) * 255.0;
        disp_gamtab[i] = BYTE(v >= 255.0 ? 255 : int(v + 0.5));
    }
}
