/*
 * Saves pixel blocks and windows as PNG files, reads them back and compares single pixels with
 * colours known beforehand. The fixture's Path hands out a name and notes it, and TearDown deletes
 * every noted file, so a name has to come from Path for its picture to be cleared away. ReadPng
 * fills a Picture with red-first bytes, which the checks then read by column and row. The window
 * tests draw on Solid, whose windows SolidProc paints in one colour, or on controls of a dialog
 * that are given a colour or an image first.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "host/capture.h"
#include "host/custcont.h"
#include "host/rollup.h"
#include "support/png_reader.h"
#include "ui_fixture.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<BYTE> rgba;  // red, green, blue, alpha; rows top to bottom
    // Rows follow each other without padding, so in a picture 3 wide At(2, 1) starts at byte (1 *
    // 3 + 2) * 4 = 20. Neither x nor y is checked against the size.
    COLORREF At(int x, int y) const {
        const BYTE *p = &rgba[(size_t(y) * width + x) * 4];
        return RGB(p[0], p[1], p[2]);
    }
    BYTE AlphaAt(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

// Reads a PNG converted to red-first pixels (the writer hands blue-first
// pixels, so swapped channels would show).
bool ReadPng(const std::string &path, Picture &out) {
    UINT w = 0, h = 0;
    if (!ReadPngPixels(path, GUID_WICPixelFormat32bppRGBA, w, h, out.rgba))
        return false;
    out.width = int(w), out.height = int(h);
    return true;
}

// The process id keeps two test runs at the same time from writing the same file. GetTempPathA
// ends its answer with a backslash, so none is added.
std::string TempPng(const char *name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "host_capture_" + std::to_string(GetCurrentProcessId()) + "_" + name + ".png";
}

class CaptureTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too. A noted name whose file was never written just makes
    // DeleteFileA fail, which is ignored.
    void TearDown() override {
        for (const std::string &p : written)
            DeleteFileA(p.c_str());
    }
    std::string Path(const char *name) {
        written.push_back(TempPng(name));
        return written.back();
    }
    std::vector<std::string> written;
};

TEST_F(CaptureTest, RawPixelsKeepTheirChannelsAlphaAndRows) {
    // 3 x 2 pixels, blue-first, rows padded to 16 bytes.
    const int stride = 16;
    BYTE pixels[2 * stride] = {};
    const BYTE row0[12] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255};
    const BYTE row1[12] = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255};
    // Each row fills 12 of its 16 bytes and the last 4 stay zero. A writer that ignored the stride
    // would take those zeros for the first pixel of the second row.
    memcpy(pixels, row0, sizeof row0);
    memcpy(pixels + stride, row1, sizeof row1);
    std::string path = Path("raw");
    ASSERT_TRUE(SaveBitmapPng(pixels, 3, 2, stride, path.c_str()));
    Picture pic;
    ASSERT_TRUE(ReadPng(path, pic));
    ASSERT_EQ(pic.width, 3);
    ASSERT_EQ(pic.height, 2);
    EXPECT_EQ(pic.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(pic.At(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(pic.AlphaAt(1, 0), 128);
    EXPECT_EQ(pic.At(2, 0), RGB(255, 0, 0));
    // The stored bytes 10, 20, 30 are blue, green and red, so the red-first reading is 30, 20, 10.
    EXPECT_EQ(pic.At(0, 1), RGB(30, 20, 10));
    EXPECT_EQ(pic.At(2, 1), RGB(90, 80, 70));

    // Three pixels of 4 bytes need 12 bytes a row, so a stride of 8 has to be refused.
    EXPECT_FALSE(SaveBitmapPng(pixels, 3, 2, 8, path.c_str())) << "stride shorter than a row";
    std::string nowhere = "Z:\\no such folder here\\x.png";
    EXPECT_FALSE(SaveBitmapPng(pixels, 3, 2, stride, nowhere.c_str()));
    EXPECT_EQ(GetFileAttributesA(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}

LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Solid(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent, COLORREF colour) {
    // The static's initialiser runs once, so the class is registered by the first call and reused
    // by later ones.
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SolidProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CaptureTestSolid";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    HWND hwnd = CreateWindowExA(exStyle, "CaptureTestSolid", "", style, x, y, w, h, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(colour));
    // The colour is stored only after the window exists, so anything painted before that is marked
    // for painting again.
    InvalidateRect(hwnd, nullptr, TRUE);
    return hwnd;
}

TEST_F(CaptureTest, WindowPictureHasItsChildrenAndNotTheWindowsOverIt) {
    const COLORREF back = RGB(200, 30, 90), inner = RGB(20, 180, 60), over = RGB(0, 0, 250);
    HWND top = Solid(0, WS_POPUP | WS_VISIBLE, 40, 40, 120, 80, nullptr, back);
    Solid(0, WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, top, inner);
    HWND cover = Solid(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 120, 40, 100, 100, nullptr, over);
    std::string path = Path("window");
    ASSERT_TRUE(SaveWindowPng(top, path.c_str()));
    Picture pic;
    ASSERT_TRUE(ReadPng(path, pic));
    EXPECT_EQ(pic.width, 120);
    EXPECT_EQ(pic.height, 80);
    EXPECT_EQ(pic.At(5, 5), back);
    EXPECT_EQ(pic.At(20, 15), inner);
    // The cover begins at screen column 120, which is column 80 of this window; point (100, 60)
    // therefore lies beneath it.
    EXPECT_EQ(pic.At(100, 60), back) << "covered by another window on the screen";
    EXPECT_EQ(pic.AlphaAt(5, 5), 255);

    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(SaveWindowPng(top, Path("hidden").c_str()));
    DestroyWindow(cover);
    DestroyWindow(top);
}

TEST_F(CaptureTest, ControlsPaintWhatTheyHold) {
    RecordingDialog dlg(IDD_CONTROLS);
    const COLORREF colour = RGB(0, 128, 255);
    IColorSwatch *sw = GetIColorSwatch(dlg.Item(IDC_SWATCH), colour, "Color");
    ASSERT_NE(sw, nullptr);

    // A button showing one image of a plain colour.
    const COLORREF imageColour = RGB(250, 200, 0);
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24, 1, 0);
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all = {0, 0, 8, 8};
    HBRUSH brush = CreateSolidBrush(imageColour);
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    // The bitmap must leave the memory DC before the image list can take it. ImageList_Add copies
    // the pixels, so the bitmap can be deleted right after.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    ImageList_Add(list, bmp, nullptr);
    DeleteObject(bmp);
    ICustButton *button = GetICustButton(dlg.Item(IDC_PUSH_BUTTON));
    ASSERT_NE(button, nullptr);
    button->SetImage(list, 0, 0, 0, 0, 8, 8);

    std::string swatchPath = Path("swatch"), buttonPath = Path("button");
    ASSERT_TRUE(SaveWindowPng(dlg.Item(IDC_SWATCH), swatchPath.c_str()));
    ASSERT_TRUE(SaveWindowPng(dlg.Item(IDC_PUSH_BUTTON), buttonPath.c_str()));
    Picture pic;
    ASSERT_TRUE(ReadPng(swatchPath, pic));
    EXPECT_EQ(pic.At(pic.width / 2, pic.height / 2), colour);
    EXPECT_NE(pic.At(0, 0), colour) << "framed";
    ASSERT_TRUE(ReadPng(buttonPath, pic));
    EXPECT_EQ(pic.At(pic.width / 2, pic.height / 2), imageColour);
    EXPECT_NE(pic.At(1, 1), imageColour);

    // The button goes before the list whose image it was given.
    ReleaseICustButton(button);
    ReleaseIColorSwatch(sw);
    ImageList_Destroy(list);
}

}  // namespace
