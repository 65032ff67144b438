// The control tables of the particle object's rollups: kind, parameter,
// animatable flag, first control and static button of every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupItems.h"

namespace {

struct ItemRow {
    int kind, pid, anim, control, staticId;
};

const ItemRow MainRollupRows[] = {
    {8, 79, 1, 1741, 1009},  {4, 77, 0, 3101, 1003},   {4, 78, 0, 3103, 1003},  {9, 110, 0, 1825, 1003},
    {5, 51, 0, 3060, 1004},  {4, 76, 0, 3091, 1005},   {5, 151, 0, 3093, 1015}, {7, 59, 0, 1083, 0},
    {1, 56, 0, 1160, 1016},  {8, 169, 1, 1118, 1119},  {8, 102, 1, 1742, 1011}, {4, 103, 0, 3105, 1012},
    {4, 104, 0, 3106, 1012}, {9, 111, 0, 1826, 1012},  {4, 57, 0, 3042, 1006},  {4, 68, 1, 3075, 1006},
    {9, 98, 1, 1823, 1013},  {10, 99, 1, 1812, 1013},  {4, 53, 1, 3048, 1007},  {4, 54, 1, 3050, 1007},
    {9, 100, 1, 1824, 1014}, {10, 101, 1, 1813, 1014}, {1, 187, 0, 1159, 1017}, {4, 188, 1, 3054, 1017},
    {3, 55, 0, 1081, 1010},  {4, 144, 1, 3077, 1008},  {5, 150, 0, 3079, 0},
};
const ItemRow EmitterRollupRows[] = {
    {10, 105, 1, 1006, 1007}, {5, 81, 1, 1839, 1841},  {5, 83, 1, 1836, 1838},   {5, 84, 1, 1832, 1831},
    {4, 85, 1, 1853, 1843},   {4, 92, 1, 1835, 1830},  {5, 87, 1, 1847, 1848},   {5, 88, 1, 1850, 1852},
    {4, 97, 1, 1858, 1859},   {4, 107, 1, 1861, 1012}, {10, 106, 1, 1011, 1012}, {6, 91, 1, 1821, 1829},
    {1, 112, 0, 1856, 0},     {1, 109, 1, 1826, 1864}, {1, 108, 1, 1825, 1846},  {1, 80, 1, 1823, 1841},
    {1, 82, 1, 1822, 1838},   {3, 86, 0, 1827, 1828},  {1, 90, 1, 1820, 1829},   {1, 93, 0, 1844, 1854},
    {1, 94, 0, 1845, 1855},   {1, 189, 0, 1866, 1867}, {1, 96, 0, 1863, 1865},   {1, 89, 0, 1824, 0},
    {3, 95, 1, 1478, 1857},   {4, 152, 1, 3052, 1016},
};
const ItemRow EmitterDistanceRollupRows[] = {
    {4, 145, 1, 1084, 1086},  {4, 146, 1, 1087, 1089}, {9, 148, 1, 1090, 1092},
    {10, 147, 1, 1091, 1092}, {7, 149, 1, 1095, 1093},
};
const ItemRow TypeMappingRollupRows[] = {
    {3, 118, 0, 1039, 1041},  {3, 60, 0, 1040, 1854},  {4, 120, 1, 1042, 1855}, {4, 121, 1, 1045, 1856},
    {4, 122, 0, 1046, 1857},  {4, 123, 0, 1048, 1858}, {1, 124, 0, 1050, 1859}, {1, 125, 0, 1053, 1862},
    {1, 165, 0, 1069, 1866},  {3, 126, 0, 1051, 1860}, {4, 166, 1, 1111, 1113}, {9, 168, 1, 1071, 1072},
    {10, 167, 1, 1110, 1072}, {5, 127, 1, 1054, 1861}, {7, 128, 0, 1056, 0},    {4, 129, 1, 1058, 1863},
    {4, 130, 1, 1060, 1864},  {3, 131, 0, 1074, 1865},
};
const ItemRow SizeRollupRows[] = {
    {4, 52, 1, 1072, 1074},   {4, 140, 1, 1075, 1077}, {9, 142, 1, 1069, 1071},
    {10, 141, 1, 1070, 1071}, {9, 143, 1, 1067, 1068},
};
const ItemRow RotationRollupRows[] = {
    {7, 154, 0, 1109, 1078}, {3, 155, 0, 1066, 1051},  {4, 156, 1, 1059, 1061}, {14, 157, 1, 1052, 1058},
    {1, 158, 0, 1074, 1108}, {4, 132, 1, 1025, 1043},  {4, 133, 1, 1027, 1044}, {4, 134, 1, 1029, 1045},
    {4, 135, 1, 1031, 1046}, {4, 159, 1, 1075, 1077},  {4, 160, 1, 1063, 1067}, {4, 161, 1, 1068, 1070},
    {3, 136, 0, 1065, 1049}, {7, 162, 0, 1112, 1079},  {4, 137, 1, 1041, 1047}, {4, 163, 1, 1071, 1073},
    {1, 164, 0, 1062, 1107}, {14, 138, 1, 1033, 1048}, {4, 139, 1, 1039, 1050},
};
const ItemRow FragmentationRollupRows[] = {
    {8, 169, 1, 1118, 1119}, {4, 67, 1, 1146, 1171},  {9, 171, 1, 1115, 1117}, {10, 170, 1, 1116, 1117},
    {1, 174, 0, 1132, 1133}, {1, 190, 0, 1163, 1164}, {1, 61, 0, 1165, 1166},  {1, 62, 0, 1167, 1168},
    {1, 63, 0, 1169, 1170},  {4, 172, 1, 1134, 1136}, {7, 178, 0, 1137, 1145}, {4, 180, 1, 1139, 1141},
    {4, 179, 1, 1142, 1144}, {4, 173, 1, 1120, 1122}, {5, 175, 1, 1123, 1125}, {5, 176, 1, 1126, 1128},
    {5, 177, 1, 1129, 1131}, {3, 181, 0, 1162, 1148}, {4, 182, 1, 1159, 1161}, {5, 183, 1, 1149, 1153},
    {5, 184, 1, 1150, 1155}, {5, 185, 1, 1151, 1157},
};
const ItemRow DynamicsRollupRows[] = {
    {4, 64, 1, 1078, 1080}, {4, 71, 1, 3081, 1015},   {4, 65, 1, 3068, 1016},
    {4, 66, 1, 3083, 1017}, {11, 191, 1, 3070, 1018},
};
// MasterSystemRollupItems: only the end row
const ItemRow MasksControlRollupRows[] = {
    {1, 70, 0, 1163, 1015},   {10, 99, 1, 1812, 1013},  {10, 101, 1, 1813, 1014}, {10, 141, 1, 1126, 1009},
    {10, 170, 1, 1127, 1010}, {10, 167, 1, 1125, 1008}, {10, 147, 1, 1124, 1007}, {10, 105, 1, 1123, 1006},
    {10, 106, 1, 1122, 1005}, {7, 113, 0, 1180, 1182},  {1, 50, 0, 1181, 1182},   {5, 114, 0, 1016, 1018},
    {5, 115, 0, 1019, 1021},  {4, 116, 0, 1022, 1024},  {7, 153, 0, 1108, 1854},
};

bool IsKind(ParamMapItem *item, int kind) {
    switch (kind) {
        case PM_CHECKBOX:
            return dynamic_cast<CheckBoxMap *>(item) != nullptr;
        case PM_COMBOBOX:
            return dynamic_cast<ComboBoxMap *>(item) != nullptr;
        case PM_EDITFLOAT:
            return dynamic_cast<EditFloatMap *>(item) != nullptr;
        case PM_EDITINT:
            return dynamic_cast<EditIntMap *>(item) != nullptr && !dynamic_cast<EditTimeMap *>(item);
        case PM_EDITTIME:
            return dynamic_cast<EditTimeMap *>(item) != nullptr;
        case PM_COLOR:
            return dynamic_cast<ColorMap *>(item) != nullptr;
        case PM_RADIO:
            return dynamic_cast<RadioMap *>(item) != nullptr;
        case PM_IMAGEBUTTON:
            return dynamic_cast<ImageButtonMap *>(item) != nullptr;
        case PM_GRADIENT:
            return dynamic_cast<GradientMap *>(item) != nullptr;
        case PM_TEXMAP:
            return dynamic_cast<TexmapMap *>(item) != nullptr;
        case PM_EDITPOINT3:
            return dynamic_cast<EditPoint3Map *>(item) != nullptr;
    }
    return false;
}

struct Table {
    const char *name;
    ParamItemDesc *items;
    const ItemRow *rows;
    int count;
};

#define TABLE(n) \
    { #n "Items", n##Items, n##Rows, int(sizeof(n##Rows) / sizeof(n##Rows[0])) }

}  // namespace

TEST(RollupItems, EveryTableRowAsWritten) {
    const Table tables[] = {
        TABLE(MainRollup),          TABLE(EmitterRollup),  TABLE(EmitterDistanceRollup),
        TABLE(TypeMappingRollup),   TABLE(SizeRollup),     TABLE(RotationRollup),
        TABLE(FragmentationRollup), TABLE(DynamicsRollup), TABLE(MasksControlRollup),
    };
    for (const Table &t : tables) {
        int n = 0;
        while (t.items[n].item)
            ++n;
        EXPECT_EQ(n, t.count) << t.name;
        for (int i = 0; i < n && i < t.count; ++i) {
            SCOPED_TRACE(std::string(t.name) + " row " + std::to_string(i));
            ParamMapItem *item = t.items[i].item;
            const ItemRow &r = t.rows[i];
            EXPECT_TRUE(IsKind(item, r.kind)) << "kind " << r.kind;
            EXPECT_EQ(item->getPID(), r.pid);
            EXPECT_EQ(item->isAnimatable(), r.anim);
            EXPECT_EQ(item->getControlId(), r.control);
            EXPECT_EQ(item->getStaticId(), r.staticId);
        }
    }
    EXPECT_EQ(MasterSystemRollupItems[0].item, nullptr) << "only the end row";
}
