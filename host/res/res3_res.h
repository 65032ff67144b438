// Resource ids of the host's resource module.
#pragma once

#define IDD_RENDER_DIALOG 100
#define IDC_RENDER_WIDTH 1101
#define IDC_RENDER_HEIGHT 1102
// The render button: IDC_RENDER_BUTTON of host/mainwnd.h.
#define IDC_RENDER_GO 1733
