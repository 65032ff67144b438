/*
 * Writes one image to a PNG file through WIC and reports failure as a short text. EncodePngFile
 * opens COM for the thread, lets an Encoder run the whole chain from factory to committed file,
 * then deletes the file if the run failed after creating it. The Encoder has to be gone before
 * both that deletion and the end of COM.
 */
#include "pngfile.h"

#include <objbase.h>
#include <wincodec.h>

namespace {

template <class T>
void Release(T *&p) {
    if (p)
        p->Release();
    p = nullptr;
}

std::wstring Widen(const char *s) {
    // The length -1 makes the count include the terminating null: "a.png" gives 6. On failure n is
    // 0 and the result is a single null character, an empty path to c_str().
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return w;
}

// COM for the calling thread while one file is written.
class ComScope {
public:
    ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // S_FALSE, for a thread that already has COM, counts as success and needs its own
        // CoUninitialize; a failed call must not be balanced.
        if (SUCCEEDED(result))
            CoUninitialize();
    }

private:
    HRESULT result;
};

// Why the encoding stopped, empty when it did not.
struct Encoder {
    IWICImagingFactory *factory = nullptr;
    IWICStream *stream = nullptr;
    IWICBitmapEncoder *encoder = nullptr;
    IWICBitmapFrameEncode *frame = nullptr;
    IPropertyBag2 *options = nullptr;
    bool created = false;

    ~Encoder() {
        Release(options);
        Release(frame);
        Release(encoder);
        Release(stream);
        Release(factory);
    }

    const char *Run(const BYTE *pixels, int width, int height, UINT stride, bool alpha, const wchar_t *path) {
        const WICPixelFormatGUID wanted = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
        WICPixelFormatGUID format = wanted;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void **>(&factory))))
            return "the imaging component is not available";
        if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path, GENERIC_WRITE)))
            return "the file cannot be created";
        // Set only once the stream has opened the file, so a failure before this never makes
        // EncodePngFile delete what lies at the path.
        created = true;
        if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
            FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options)) ||
            FAILED(frame->SetSize(UINT(width), UINT(height))) || FAILED(frame->SetPixelFormat(&format)))
            return "the PNG encoder cannot be set up";
        // SetPixelFormat writes back the format the encoder will take, so a changed value means
        // the rows would be misread.
        if (!IsEqualGUID(format, wanted))
            return "the PNG encoder refuses the pixel format";
        // The buffer must hold stride * height bytes: 50 rows of 400 bytes make 20000. The frame
        // is committed before the encoder that contains it.
        if (FAILED(frame->WritePixels(UINT(height), stride, stride * UINT(height), const_cast<BYTE *>(pixels))) ||
            FAILED(frame->Commit()) || FAILED(encoder->Commit()))
            return "the image cannot be written";
        return "";
    }
};

}  // namespace

bool EncodePngFile(const BYTE *pixels, int width, int height, UINT stride, bool alpha, const char *path,
                   std::string *error) {
    ComScope com;
    bool created;
    const char *why;
    {
        Encoder e;
        // The reason is a string literal, so it outlives the Encoder.
        why = e.Run(pixels, width, height, stride, alpha, Widen(path).c_str());
        created = e.created;
    }  // the file is closed here
    if (!*why)
        return true;
    if (error)
        *error = why;
    if (created)
        DeleteFileA(path);
    return false;
}
