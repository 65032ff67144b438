// The material and map browser (Interface::DoMaterialBrowseDlg): a modal dialog
// listing the materials and texture maps of the class directory, and, when
// asked for, an entry for no object. Choosing a class makes a new object of it
// at once, which the dialog names; OK hands it out. Whoever opened the browser
// owns what it hands out, a cancelled browser's new object too.
#pragma once

// Flags of DoMaterialBrowseDlg.
#define MTLBROWSE_MTLSONLY 0x1  // only materials
#define MTLBROWSE_MAPSONLY 0x2  // only texture maps (both bits or none: both kinds)
#define MTLBROWSE_INCNONE 0x4   // a "NONE" entry, which hands out no object

// The browser's template (in host.dll) and its controls.
#define IDD_MTLBROWSE 30200
#define IDC_MB_LIST 30201
#define IDC_MB_INFO 30202
