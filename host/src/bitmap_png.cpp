// Saving a bitmap as a PNG file through the Windows imaging component.
#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "host/bitmap.h"

namespace {

template <class T>
void Release(T *&p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

BYTE To8(WORD v) {
    return BYTE((unsigned(v) * 255u + 32767u) / 65535u);
}

bool Fail(std::string *error, const std::string &why) {
    if (error)
        *error = why;
    return false;
}

std::wstring Widen(const char *s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return w;
}

bool Encode(Bitmap *bm, const wchar_t *path, std::string *error, bool &created) {
    IWICImagingFactory *factory = nullptr;
    IWICStream *stream = nullptr;
    IWICBitmapEncoder *encoder = nullptr;
    IWICBitmapFrameEncode *frame = nullptr;
    IPropertyBag2 *options = nullptr;
    bool ok = false;
    bool alpha = bm->HasAlpha() != FALSE;
    int w = bm->Width(), h = bm->Height();
    UINT bpp = alpha ? 4 : 3;
    UINT stride = (UINT(w) * bpp + 3) & ~3u;
    std::vector<BYTE> rows(size_t(stride) * h);
    std::vector<BMM_Color_64> line(w);
    for (int y = 0; y < h; ++y) {
        bm->GetPixels(0, y, w, line.data());
        BYTE *out = rows.data() + size_t(stride) * y;
        for (int x = 0; x < w; ++x, out += bpp) {
            out[0] = To8(line[x].b), out[1] = To8(line[x].g), out[2] = To8(line[x].r);
            if (alpha)
                out[3] = To8(line[x].a);
        }
    }
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void **>(&factory));
    if (FAILED(hr)) {
        Fail(error, "the imaging component is not available");
        goto done;
    }
    if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path, GENERIC_WRITE))) {
        Fail(error, "the file cannot be created");
        goto done;
    }
    created = true;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options)) ||
        FAILED(frame->SetSize(UINT(w), UINT(h))) || FAILED(frame->SetPixelFormat(&format))) {
        Fail(error, "the PNG encoder cannot be set up");
        goto done;
    }
    if (format != (alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR)) {
        Fail(error, "the PNG encoder refuses the pixel format");
        goto done;
    }
    if (FAILED(frame->WritePixels(UINT(h), stride, UINT(rows.size()), rows.data())) || FAILED(frame->Commit()) ||
        FAILED(encoder->Commit())) {
        Fail(error, "the image cannot be written");
        goto done;
    }
    ok = true;
done:
    Release(options);
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
    return ok;
}

}  // namespace

bool WriteBitmapPng(Bitmap *bm, const char *path, std::string *error) {
    if (!bm || !path || !*path)
        return Fail(error, "no bitmap or no file name");
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool created = false;
    bool ok = Encode(bm, Widen(path).c_str(), error, created);
    if (SUCCEEDED(init))
        CoUninitialize();
    // A file left half written is removed.
    if (!ok && created)
        DeleteFileA(path);
    return ok;
}
