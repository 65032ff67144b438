// The default scanline renderer's parameter page in the render dialog: one page
// with its antialiasing switch. The page shows the renderer's value; the
// render dialog's OK (AcceptParams) writes the page's value back. While a
// render runs the page only shows.
#include <windows.h>

#include "custcont_internal.h"
#include "host/scanline.h"
#include "scanline_res.h"

namespace {

class ScanlineParamDlg : public RendParamDlg {
public:
    ScanlineParamDlg(ScanlineRenderer *r, IRendParams *ir, BOOL prog) : renderer(r), ir(ir), prog(prog) {
        page = ir->AddRollupPage(HostInstance(), MAKEINTRESOURCEA(IDD_SCANLINE_PARAMS), PageProc,
                                 SCANLINE_RENDERER_NAME, reinterpret_cast<LPARAM>(this));
    }
    void AcceptParams() override {
        if (page && !prog)
            renderer->SetAntialias(IsDlgButtonChecked(page, IDC_SCANLINE_ANTIALIAS) == BST_CHECKED);
    }
    void DeleteThis() override {
        if (page)
            ir->DeleteRollupPage(page);
        delete this;
    }

private:
    void Init(HWND hwnd) {
        page = hwnd;
        CheckDlgButton(hwnd, IDC_SCANLINE_ANTIALIAS, renderer->GetAntialias() ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(hwnd, IDC_SCANLINE_ANTIALIAS), !prog);
    }
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
            reinterpret_cast<ScanlineParamDlg *>(lParam)->Init(hwnd);
            return TRUE;
        }
        return FALSE;
    }

    ScanlineRenderer *renderer;
    IRendParams *ir;
    BOOL prog;
    HWND page = nullptr;
};

}  // namespace

RendParamDlg *ScanlineRenderer::CreateParamDialog(IRendParams *ir, BOOL prog) {
    return ir ? new ScanlineParamDlg(this, ir, prog) : nullptr;
}
