// A 640 x 480 preview pass: the rows of a render are converted into the DIB as
// its progress reports come in (each report converts only the rows it newly
// reached) and the DIB is drawn after each. The baseline is one conversion of
// the whole image; converting the whole image again at every report is shown
// beside it.
#include <windows.h>
#include <vfw.h>

#include <cstdio>

#include "BenchTiming.h"
#include "host/bitmap.h"
#include "vantor/core/Dib.h"
#include "vantor/interface/PreviewImage.h"

namespace {

const int kWidth = 640, kHeight = 480, kReports = 100, kRounds = 10;

}  // namespace

int main() {
    BitmapInfo bi;
    bi.SetWidth(kWidth);
    bi.SetHeight(kHeight);
    Bitmap *bm = TheManager->Create(bi);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BMM_Color_64 c = {WORD(x * 100), WORD(y * 130), WORD((x + y) * 50), 65535};
            bm->PutPixels(x, y, 1, &c);
        }
    BITMAPINFO *dib = CreateDib(kWidth, kHeight, 24);
    BMM_Color_64 *line = new BMM_Color_64[kWidth];
    const BYTE *gamma = gammaMgr.disp_gamtab;

    bench::Stopwatch all, span;
    for (int round = 0; round < kRounds; ++round)
        ConvertPreviewRows(bm, 0, kHeight - 1, dib, line, gamma);
    double whole = span.Wall() / kRounds;

    span.Restart();
    for (int round = 0; round < kRounds; ++round) {
        int shown = 0;
        for (int done = 0; done <= kReports; ++done) {
            int f = PreviewProgressRow(kPreviewRendering, done, kReports, kHeight);
            if (f > shown) {
                ConvertPreviewRows(bm, shown, f, dib, line, gamma);
                shown = f;
            }
        }
    }
    double pass = span.Wall() / kRounds;

    span.Restart();
    for (int done = 0; done <= kReports; ++done)
        ConvertPreviewRows(bm, 0, kHeight - 1, dib, line, gamma);
    double again = span.Wall();

    // Drawing: the whole DIB stretched over a 1280 x 960 viewport at each report.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 2 * kWidth, 2 * kHeight);
    HGDIOBJ old = SelectObject(mem, target);
    HDRAWDIB hdd = DrawDibOpen();
    span.Restart();
    for (int done = 0; done <= kReports; ++done)
        DrawDibDraw(hdd, mem, 0, 0, 2 * kWidth, 2 * kHeight, &dib->bmiHeader, GetDibBitsAddr(dib), 0, 0, kWidth,
                    kHeight, 0);
    double draws = span.Wall();
    // Drawing only the band of the rows each report newly reached.
    span.Restart();
    int shown = 0;
    for (int done = 0; done <= kReports; ++done) {
        int f = PreviewProgressRow(kPreviewRendering, done, kReports, kHeight);
        if (f > shown) {
            int y0 = shown * 2, y1 = (f + 1) * 2;
            DrawDibDraw(hdd, mem, 0, y0, 2 * kWidth, y1 - y0, &dib->bmiHeader, GetDibBitsAddr(dib), 0, shown, kWidth,
                        f - shown + 1, 0);
            shown = f;
        }
    }
    double bands = span.Wall();
    DrawDibClose(hdd);
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    std::printf("preview pass 640 x 480, %d progress reports\n", kReports);
    std::printf("  whole conversion (baseline) %8.2f ms\n", whole * 1e3);
    std::printf("  pass, new rows per report   %8.2f ms  ratio %.2f\n", pass * 1e3, pass / whole);
    std::printf("  pass, whole image per report%8.2f ms  ratio %.2f\n", again * 1e3, again / whole);
    std::printf("  drawing whole, each report  %8.2f ms  ratio %.2f\n", draws * 1e3, draws / whole);
    std::printf("  drawing new rows per report %8.2f ms  ratio %.2f\n", bands * 1e3, bands / whole);
    bench::PrintObtained("bench_preview", all);
    delete[] line;
    DeleteDib(dib);
    bm->DeleteThis();
    return 0;
}
