// The rows of a parameter map checked against the page its dialog template
// made: every control a row names is in the page with the window class of the
// row's kind, its static button is a "CustomButton", the parameter it shows is
// in the map's block with a type that kind shows, a spinner keeps its value
// inside the parameter's limits, and a combo box lists one text per value.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>

#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/ParamMapMtlButtons.h"
#include "vantor/interface/Parammap.h"

namespace param_map_rows {

inline std::string ClassOf(HWND w) {
    char name[64] = "";
    if (w)
        GetClassNameA(w, name, sizeof name);
    return name;
}

inline void ExpectControl(HWND page, int id, const char *windowClass, const char *what) {
    HWND w = GetDlgItem(page, id);
    ASSERT_NE(w, nullptr) << what << " " << id << " is not in the page";
    EXPECT_EQ(_stricmp(ClassOf(w).c_str(), windowClass), 0) << what << " " << id << " is a " << ClassOf(w);
}

// The window class of the row's own control and the parameter types it shows.
struct KindOf {
    const char *windowClass;
    int type, otherType;
};

inline KindOf Kind(ParamMapItem *item) {
    if (dynamic_cast<CheckBoxMap *>(item))
        return {"Button", PARAM_BOOL, PARAM_BOOL};
    if (dynamic_cast<ComboBoxMap *>(item))
        return {"ComboBox", PARAM_INT, PARAM_INT};
    if (dynamic_cast<EditFloatMap *>(item))
        return {"CustEdit", PARAM_FLOAT, PARAM_FLOAT};
    if (dynamic_cast<EditIntMap *>(item))
        return {"CustEdit", PARAM_INT, PARAM_INT};
    if (dynamic_cast<EditPoint3Map *>(item))
        return {"CustEdit", PARAM_POINT3, PARAM_POINT3};
    if (dynamic_cast<ColorMap *>(item))
        return {"ColorSwatch", PARAM_ACOLOR, PARAM_COLOR};
    if (dynamic_cast<RadioMap *>(item))
        return {"Button", PARAM_INT, PARAM_BOOL};
    if (dynamic_cast<GradientMap *>(item))
        return {"GradientControl", PARAM_GRADIENT, PARAM_GRADIENT};
    if (dynamic_cast<ImageButtonMap *>(item))
        return {"CustButton", PARAM_BOOL, PARAM_BOOL};
    if (dynamic_cast<CustButtonMap *>(item))
        return {"CustomButton", PARAM_BOOL, PARAM_BOOL};
    if (dynamic_cast<TexmapMap *>(item))
        return {"CustButton", PARAM_TEXMAP, PARAM_TEXMAP};
    return {"", -1, -1};
}

// A spinner set far beyond both ends shows the parameter's limits.
inline void ExpectSpinnerLimits(SpinnerMapItem *item, ParameterBlock *block, bool isFloat) {
    ISpinnerControl *spin = item->getSpinner();
    ASSERT_NE(spin, nullptr) << "no spinner beside edit " << item->getControlId();
    EXPECT_EQ(_stricmp(ClassOf(spin->GetHwnd()).c_str(), "SpinnerControl"), 0);
    ParameterBlockDimension *dim = block->GetParameterDimension(item->getPID());
    ASSERT_NE(dim, nullptr);
    float lo = 0, hi = 0;
    dim->GetMinMax(lo, hi);
    if (isFloat) {
        spin->SetValue(3e38f, FALSE);
        EXPECT_EQ(spin->GetFVal(), hi) << "max";
        spin->SetValue(-3e38f, FALSE);
        EXPECT_EQ(spin->GetFVal(), lo) << "min";
    } else {
        spin->SetValue(INT_MAX, FALSE);
        EXPECT_EQ(spin->GetIVal(), int(hi)) << "max";
        spin->SetValue(INT_MIN + 1, FALSE);
        EXPECT_EQ(spin->GetIVal(), int(lo)) << "min";
    }
    item->map();  // back to the block's value
}

inline void ExpectRowsFitTheirPage(ParamMap *map, const std::string &pageName) {
    ASSERT_NE(map, nullptr) << pageName;
    HWND page = map->getHWnd();
    auto *block = dynamic_cast<ParameterBlock *>(map->getIPBlock());
    ASSERT_NE(page, nullptr) << pageName;
    ASSERT_NE(block, nullptr) << pageName;
    for (int i = 0; i < map->numItems(); ++i) {
        ParamMapItem *item = map->getItem(i);
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(pageName + " row " + std::to_string(i) + " (pid " + std::to_string(item->getPID()) + ")");
        KindOf kind = Kind(item);
        ASSERT_GE(kind.type, 0) << "a kind this check does not know";
        int type = block->GetParameterType(item->getPID());
        EXPECT_TRUE(type == kind.type || type == kind.otherType) << "parameter type " << type;
        ExpectControl(page, item->getControlId(), kind.windowClass, "control");
        if (item->getStaticId()) {
            ExpectControl(page, item->getStaticId(), "CustomButton", "static button");
        }
        HWND control = GetDlgItem(page, item->getControlId());
        LONG style = control ? GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK : 0;
        if (dynamic_cast<CheckBoxMap *>(item)) {
            EXPECT_TRUE(style == BS_AUTOCHECKBOX || style == BS_CHECKBOX) << "style " << style;
        }
        if (dynamic_cast<RadioMap *>(item)) {
            EXPECT_TRUE(style == BS_AUTORADIOBUTTON || style == BS_RADIOBUTTON) << "style " << style;
        }
        if (dynamic_cast<ComboBoxMap *>(item)) {
            ParameterBlockDimension *dim = block->GetParameterDimension(item->getPID());
            ASSERT_NE(dim, nullptr);
            float lo = 0, hi = 0;
            dim->GetMinMax(lo, hi);
            EXPECT_EQ(SendMessageA(control, CB_GETCOUNT, 0, 0), LRESULT(hi - lo + 1)) << "one text per value";
        }
        // The time kind shows frames of a parameter held in ticks: its
        // spinner's limits are not the parameter's.
        if (dynamic_cast<EditTimeMap *>(item)) {
            EXPECT_NE(static_cast<EditTimeMap *>(item)->getSpinner(), nullptr);
        } else if (auto *f = dynamic_cast<EditFloatMap *>(item)) {
            ExpectSpinnerLimits(f, block, true);
        } else if (auto *n = dynamic_cast<EditIntMap *>(item)) {
            ExpectSpinnerLimits(n, block, false);
        }
    }
}

}  // namespace param_map_rows

using param_map_rows::ExpectRowsFitTheirPage;
