// Resource ids of the colour picker's dialog (read by the resource compiler too).
#pragma once

#define IDD_COLORPICKER 30100
#define IDC_CP_HUE 30101
#define IDC_CP_SAT 30102
#define IDC_CP_VAL 30103
#define IDC_CP_PATCH 30104
