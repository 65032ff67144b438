// Resource ids of the default scanline renderer's parameter page.
#pragma once

#define IDD_SCANLINE_PARAMS 2100
#define IDC_SCANLINE_ANTIALIAS 2101
