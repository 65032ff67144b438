// The bitmap manager: bitmaps of 64-bit pixels (16 bits per channel) with an
// optional G-buffer and render information, made by the manager from a
// description, converted to device-independent bitmaps for display, and saved as
// PNG files. The display gamma table lives here too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/api.h"
#include "host/gbuffer.h"

class RenderInfo;

struct BMM_Color_24 {
    BYTE r, g, b;
};
struct BMM_Color_32 {
    BYTE r, g, b, a;
};
struct BMM_Color_48 {
    WORD r, g, b;
};
struct BMM_Color_64 {
    WORD r, g, b, a;
};
struct BMM_Color_fl {
    float r, g, b, a;
};

// Bitmap types.
#define BMM_NO_TYPE 0
#define BMM_LINE_ART 1
#define BMM_PALETTED 2
#define BMM_GRAY_8 3
#define BMM_GRAY_16 4
#define BMM_TRUE_16 5
#define BMM_TRUE_32 6
#define BMM_TRUE_64 7

// Bitmap flags.
#define MAP_HAS_ALPHA (1 << 1)
#define MAP_ALPHA_PREMULTIPLIED (1 << 2)

// Operations of Bitmap::CopyImage.
#define COPY_IMAGE_CROP 0

#define BMM_LINE_READ_FAILS 1
#define BMM_LINE_WRITE_FAILS 2

// The description a bitmap is made from.
class HOST_API BitmapInfo {
public:
    BitmapInfo() {}
    int Width() const { return width; }
    int Height() const { return height; }
    float Aspect() const { return aspect; }
    int Type() const { return type; }
    DWORD Flags() const { return flags; }
    const char *Name() const { return name.c_str(); }
    void SetWidth(int w) { width = w; }
    void SetHeight(int h) { height = h; }
    void SetAspect(float a) { aspect = a; }
    void SetType(int t) { type = t; }
    // Adds flags; ResetFlags takes them away.
    void SetFlags(DWORD f) { flags |= f; }
    void ResetFlags(DWORD f) { flags &= ~f; }
    void SetName(const char *n) { name = n ? n : ""; }

private:
    int width = 0, height = 0;
    float aspect = 1.0f;
    int type = BMM_TRUE_64;
    DWORD flags = 0;
    std::string name;
};

// The pixels of a bitmap, its G-buffer and its render information.
class HOST_API BitmapStorage {
public:
    BitmapStorage(int w, int h);
    ~BitmapStorage();
    BitmapStorage(const BitmapStorage &) = delete;
    BitmapStorage &operator=(const BitmapStorage &) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    // A run of pixels from (x, y) on, in storage order (row after row); the whole
    // run must lie in the image. 1 done, 0 nothing done.
    int GetPixels(int x, int y, int pixels, BMM_Color_64 *ptr) const;
    int PutPixels(int x, int y, int pixels, const BMM_Color_64 *ptr);
    BMM_Color_64 *Pixels() { return data; }
    // The stand-in can be told that reading or writing line y fails, as with a
    // storage whose memory went away (what: BMM_LINE_READ_FAILS and/or
    // BMM_LINE_WRITE_FAILS, 0 mends the line). Set before a render, not during.
    void SetLineFailure(int y, int what);

    // G-buffer channels (BMM_CHAN_ bits); the G-buffer is made with the first channel.
    ULONG CreateChannels(ULONG mask);
    void DeleteChannels(ULONG mask);
    ULONG ChannelsPresent() const { return gbuffer ? gbuffer->ChannelsPresent() : 0; }
    void *GetChannel(ULONG channelID, ULONG &chanType);
    GBuffer *GetGBuffer() { return gbuffer; }

    RenderInfo *GetRenderInfo() { return renderInfo; }
    // Gives the storage render information (kept when it has one already).
    RenderInfo *AllocRenderInfo();
    void ClearRenderInfo();

private:
    int width, height;
    BMM_Color_64 *data;
    GBuffer *gbuffer = nullptr;
    RenderInfo *renderInfo = nullptr;
    std::vector<BYTE> lineFailures;
};

class HOST_API Bitmap {
public:
    Bitmap(const BitmapInfo &bi);
    ~Bitmap();
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    void DeleteThis() { delete this; }

    int Width() const { return storage->Width(); }
    int Height() const { return storage->Height(); }
    float Aspect() const { return aspect; }
    int Type() const { return type; }
    DWORD Flags() const { return flags; }
    BOOL HasAlpha() const { return (flags & MAP_HAS_ALPHA) != 0; }
    BitmapStorage *Storage() { return storage; }

    int GetPixels(int x, int y, int pixels, BMM_Color_64 *ptr) const { return storage->GetPixels(x, y, pixels, ptr); }
    int PutPixels(int x, int y, int pixels, const BMM_Color_64 *ptr) { return storage->PutPixels(x, y, pixels, ptr); }
    // Every pixel to one colour (16-bit channel values, clamped to 0..65535).
    int Fill(int r, int g, int b, int alpha);
    int Fill(const BMM_Color_64 &c) { return Fill(c.r, c.g, c.b, c.a); }
    // Copies the pixels of another bitmap: the overlap at the top left, the rest
    // filled with fill. 1 done, 0 for a null source or an unknown operation.
    int CopyImage(Bitmap *from, int operation, const BMM_Color_64 &fill);

    ULONG CreateChannels(ULONG mask) { return storage->CreateChannels(mask); }
    void DeleteChannels(ULONG mask) { storage->DeleteChannels(mask); }
    ULONG ChannelsPresent() const { return storage->ChannelsPresent(); }
    void *GetChannel(ULONG channelID, ULONG &chanType) { return storage->GetChannel(channelID, chanType); }
    GBuffer *GetGBuffer() { return storage->GetGBuffer(); }
    RenderInfo *GetRenderInfo() { return storage->GetRenderInfo(); }
    RenderInfo *AllocRenderInfo() { return storage->AllocRenderInfo(); }

    // A packed device-independent bitmap (header, then bottom-up rows) of depth 24
    // or 32, allocated with LocalAlloc; the caller frees it with LocalFree. gamma is
    // a table like GammaMgr::disp_gamtab (indexed by the 16-bit value >> 3); without
    // one a channel keeps its upper 8 bits. dither spreads the rounding with an
    // ordered 4 x 4 pattern. Null for another depth or when memory runs out.
    PBITMAPINFO ToDib(int depth = 24, const BYTE *gamma = nullptr, BOOL dither = FALSE);

    // Shows a changed part of the image where the bitmap is displayed; a bitmap of
    // the stand-in has no window of its own, so this only counts the calls.
    // Asks for the bitmap's window to show the rectangle again (the whole image
    // for null). The stand-in shows no window; it records what was asked for.
    void RefreshWindow(RECT *rect = nullptr);
    int RefreshCount() const { return int(refreshed.size()); }
    const std::vector<RECT> &RefreshedRects() const { return refreshed; }
    void ClearRefreshedRects() { refreshed.clear(); }

private:
    BitmapStorage *storage;
    float aspect;
    int type;
    DWORD flags;
    std::vector<RECT> refreshed;
};

class HOST_API BitmapManager {
public:
    // A new bitmap of the description's size, black with zero alpha; null when the
    // size is not positive or too large.
    Bitmap *Create(BitmapInfo *bi);
    Bitmap *Create(BitmapInfo &bi) { return Create(&bi); }
};

extern HOST_API BitmapManager *TheManager;

// The display gamma: a table that turns a 16-bit channel value, shifted right by
// 3, into the 8-bit value shown. While gamma correction is off the table is linear.
#define GAMMA_TABLE_SIZE 8192

class HOST_API GammaMgr {
public:
    GammaMgr();
    void Enable(BOOL on);
    BOOL IsEnabled() const { return enable; }
    void SetDisplayGamma(float g);
    float GetDisplayGamma() const { return dispGamma; }
    BYTE DisplayGammaCorrect(WORD v) const { return disp_gamtab[v >> 3]; }

    BYTE disp_gamtab[GAMMA_TABLE_SIZE];

private:
    void Build();
    BOOL enable = FALSE;
    float dispGamma = 2.2f;
};

extern HOST_API GammaMgr gammaMgr;

// Writes the bitmap as an 8-bit PNG file (with alpha when the bitmap has
// MAP_HAS_ALPHA). False, with the reason in error, when it cannot be written.
HOST_API bool WriteBitmapPng(Bitmap *bm, const char *path, std::string *error = nullptr);
