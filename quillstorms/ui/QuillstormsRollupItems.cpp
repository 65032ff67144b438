// The control tables of the particle object's rollups. Rows that name the same
// static button switch their parameters between private and shared together.
#include "quillstorms/ui/QuillstormsRollupItems.h"

#include "quillstorms/object/QuillstormsParams.h"

namespace {

// Stands for "no limit" in the float rows: 0.0f to kMax admits zero and up, -kMax to kMax admits
// both signs. It is finite and well inside the float range (about 3.4e38), so comparisons against
// it behave normally. Integer rows use 32767 instead.
const float kMax = 1e30f;

// The casts drop the const of the string literals because the tables carry char * texts; writing
// through these pointers is undefined behaviour. COMBO takes the count from the array itself, here
// 6, so an added text needs no other edit in this file. Inserting one in the middle moves the
// position of each text after it.
char *displayTypes[] = {(char *)"None",  (char *)"Flakes", (char *)"Dots",
                        (char *)"Ticks", (char *)"Mesh",   (char *)"Boundbox"};
// Five texts, passed to the Emitter page's combo box 1827. A position here should keep its
// meaning, so a new source belongs at the end.
char *coordinateSources[] = {(char *)"MESH", (char *)"UVW1", (char *)"UVW2", (char *)"Clip UVW1", (char *)"Clip UVW2"};
// Nine texts, "None" not being among them: position 0 is already a real direction, "Face Normal".
// The row that uses them is the one COMBO row that passes 1 for anim.
char *emitDirections[] = {(char *)"Face Normal",       (char *)"Helper Z-Direction", (char *)"Cylinder Helper",
                          (char *)"Sphere Helper",     (char *)"To Helper Point",    (char *)"Helper Move Dir.",
                          (char *)"Helper Reflection", (char *)"Light Reflection",   (char *)"MASK"};
// Position 0 is "Standard Particles"; the shapes for that choice come from a separate list and a
// separate parameter, PID_STANDARD_PARTICLES.
char *particleTypes[] = {(char *)"Standard Particles", (char *)"Meta Particles", (char *)"Instanced Geometry",
                         (char *)"Fragment Geometry"};
char *standardShapes[] = {(char *)"Triangle", (char *)"Cube",  (char *)"Special",  (char *)"Facing",
                          (char *)"Constant", (char *)"Tetra", (char *)"SixPoint", (char *)"Sphere"};
char *offsetKeyings[] = {(char *)"None", (char *)"Birth"};
char *materialSources[] = {(char *)"Particles", (char *)"Instanced Geometry", (char *)"Fragment & Particles",
                           (char *)"Fragment & Instanced"};
// Used for PID_ALIGNMENT_TYPE. The spin axis has its own shorter list, and "User Defined" stands
// at position 7 here but at position 3 there, so a position from one list means nothing in the
// other.
char *alignmentTypes[] = {(char *)"None",        (char *)"World X",        (char *)"World Y", (char *)"World Z",
                          (char *)"Face Normal", (char *)"Emit Direction", (char *)"Random",  (char *)"User Defined"};
char *spinAxisTypes[] = {(char *)"Random", (char *)"Direction of Travel/MBlur", (char *)"Roll", (char *)"User Defined"};
char *restMeshTypes[] = {(char *)"None", (char *)"Hollow", (char *)"Solid"};

// Position, not the number of the id, ties a button to a choice: 1083 comes first although 1082 is
// lower. Sorting the ids would exchange the first two choices.
int birthTypeButtons[] = {1083, 1082, 1084};
// Listed high id first on purpose of order: position 0 is 1095 and position 1 is 1094.
int distanceDirectionButtons[] = {1095, 1094};
int mapTypeButtons[] = {1056, 1057, 1065};
// The Rotation page has two groups of three axis buttons, this one and spinAxisButtons. The ids
// must not overlap, since both groups sit on the same page.
int alignAxisButtons[] = {1109, 1110, 1111};
int spinAxisButtons[] = {1112, 1113, 1114};
int fragmentTypeButtons[] = {1137, 1138};
// The first choice is 1108, followed by 1106 and 1107, so the ids do not run in step with the
// positions.
int uvwSourceButtons[] = {1108, 1106, 1107};

// The map button forms: with the map's name as label, or small.
#define MAP_BUTTON(pid, button, label, staticId) \
    ParamItemDesc(PM_TEXMAP, pid, 1, button, 0, 0, label, 1, 0, 0, 0, 0, 0, staticId)
// Differs from MAP_BUTTON in the eighth argument alone, 0 instead of 1. The label is still passed,
// so a row can change form without losing its text.
#define SMALL_MAP_BUTTON(pid, button, label, staticId) \
    ParamItemDesc(PM_TEXMAP, pid, 1, button, 0, 0, label, 0, 0, 0, 0, 0, 0, staticId)
// Passes 1 where COMBO and RADIO take anim, so a row written with it has no say in that setting.
#define IMAGE_CHECK(pid, button, staticId) \
    ParamItemDesc(PM_IMAGEBUTTON, pid, 1, button, 0, 0, "", 0, 0, 0, 0, 0, 0, staticId)
// texts must be a real array in scope, not a pointer. For displayTypes the division gives 6; for a
// char ** it would compile as well but give 1, and the combo box would get a single text. The cast
// turns the unsigned result of sizeof into an int.
#define COMBO(pid, anim, control, texts, staticId) \
    ParamItemDesc(PM_COMBOBOX, pid, anim, control, int(sizeof(texts) / sizeof(texts[0])), texts, staticId)
// There is no single control id here: the count and the id array take its place. As in COMBO, the
// argument must be an array whose size is visible. WitchButtons qualifies because its header
// declaration states the bound, which gives 8.
#define RADIO(pid, anim, buttons, staticId) \
    ParamItemDesc(PM_RADIO, pid, anim, int(sizeof(buttons) / sizeof(buttons[0])), buttons, staticId)

}  // namespace

// It stays outside the unnamed namespace because the header declares it extern. The position is
// the parameter value: value 0 is button 1180, value 2 is 1174, value 7 is 1178. A ninth entry
// without a larger kWitchChoices does not compile, but a missing one does and leaves a button id
// of 0 at the end.
int WitchButtons[kWitchChoices] = {
    WITCH_LIFE_BUTTON,     WITCH_SPEED_BUTTON,    WITCH_SIZE_BUTTON,    WITCH_DISTANCE_BUTTON,
    WITCH_INSTANCE_BUTTON, WITCH_FRAGMENT_BUTTON, WITCH_EMITTER_BUTTON, WITCH_DIRECTION_BUTTON,
};

// The last row, built without arguments, marks the end of the table, so new rows go before it. The
// final number of a row is its static button: attack time, sustain time and their gradient all
// name 1003 and therefore switch together, as the three freeze rows do through 1012. The ids 1741,
// 1118 and 1742 are written out here and also defined as IDC_FIRE, IDC_FRAG and IDC_FREEZE, so
// both places must change together.
ParamItemDesc MainRollupItems[] = {
    IMAGE_CHECK(PID_FIRE, 1741, 1009),
    ParamItemDesc(PM_EDITFLOAT, PID_ATTACK_TIME, 0, 3101, 3102, 0.0f, kMax, 0.01f, 1003),
    ParamItemDesc(PM_EDITFLOAT, PID_SUSTAIN_TIME, 0, 3103, 3104, 0.0f, kMax, 0.01f, 1003),
    ParamItemDesc(PM_GRADIENT, PID_ATTACK_SUSTAIN_GRADIENT, 0, 1825, 1003),
    ParamItemDesc(PM_EDITINT, PID_COUNT, 0, 3060, 3061, 1, 32767, 1004),
    ParamItemDesc(PM_EDITFLOAT, PID_RATE, 0, 3091, 3092, 0.0f, kMax, 1.0f, 1005),
    ParamItemDesc(PM_EDITINT, PID_SHOT, 0, 3093, 3094, 1, 32767, 1015),
    RADIO(PID_BIRTH_TYPE, 0, birthTypeButtons, 0),
    ParamItemDesc(PM_CHECKBOX, PID_PER_EMITTER, 0, 1160, 1016),
    IMAGE_CHECK(PID_FRAGMENTATION_ON, 1118, 1119),
    IMAGE_CHECK(PID_FREEZE, 1742, 1011),
    ParamItemDesc(PM_EDITFLOAT, PID_FREEZE_ATTACK_TIME, 0, 3105, 3056, 0.0f, kMax, 0.01f, 1012),
    ParamItemDesc(PM_EDITFLOAT, PID_FREEZE_SUSTAIN_TIME, 0, 3106, 3108, 0.0f, kMax, 0.01f, 1012),
    ParamItemDesc(PM_GRADIENT, PID_FREEZE_GRADIENT, 0, 1826, 1012),
    ParamItemDesc(PM_EDITFLOAT, PID_LIFE_TIME, 0, 3042, 3043, 0.0f, kMax, 0.1f, 1006),
    ParamItemDesc(PM_EDITFLOAT, PID_LIFE_VARIATION, 1, 3075, 3076, 0.0f, 100.0f, 1.0f, 1006),
    ParamItemDesc(PM_GRADIENT, PID_LIFE_MASK_GRADIENT, 1, 1823, 1013),
    MAP_BUTTON(PID_LIFE_MASK, 1812, "Life Mask", 1013),
    ParamItemDesc(PM_EDITFLOAT, PID_SPEED, 1, 3048, 3049, -kMax, kMax, 0.01f, 1007),
    ParamItemDesc(PM_EDITFLOAT, PID_SPEED_VARIATION, 1, 3050, 3051, 0.0f, 100.0f, 1.0f, 1007),
    ParamItemDesc(PM_GRADIENT, PID_SPEED_MASK_GRADIENT, 1, 1824, 1014),
    MAP_BUTTON(PID_SPEED_MASK, 1813, "Speed Mask", 1014),
    ParamItemDesc(PM_CHECKBOX, PID_SIZE_DEPENDENCE_ON, 0, 1159, 1017),
    ParamItemDesc(PM_EDITFLOAT, PID_SIZE_DEPENDENCE, 1, 3054, 3055, -kMax, kMax, 0.1f, 1017),
    COMBO(PID_VIEWPORT_DISPLAY_TYPE, 0, 1081, displayTypes, 1010),
    ParamItemDesc(PM_EDITFLOAT, PID_PERCENTAGE, 1, 3077, 3078, 0.0f, 100.0f, 1.0f, 1008),
    ParamItemDesc(PM_EDITINT, PID_RANDOM_SEED, 0, 3079, 3080, 0, 32767),
    ParamItemDesc(),
};

// A check box and the value it belongs to name one static button, for example 1841 for the
// material ID and 1838 for the smoothing group, so the pair cannot be split between private and
// shared. Control ids count per page: 1006 is the map button here but a static button on the
// "Masks Control" page, and 1823 to 1826 are gradients on the first page but check boxes here.
// Material IDs and smoothing groups start at 1, and angles run from 0 to 180.
ParamItemDesc EmitterRollupItems[] = {
    MAP_BUTTON(PID_EMITTER_MAP, 1006, "Emitter Map", 1007),
    ParamItemDesc(PM_EDITINT, PID_MATERIAL_ID, 1, 1839, 1840, 1, 32767, 1841),
    ParamItemDesc(PM_EDITINT, PID_SMOOTHING_GROUP, 1, 1836, 1837, 1, 32767, 1838),
    ParamItemDesc(PM_EDITINT, PID_FACE_REDUCE, 1, 1832, 1833, 1, 32767, 1831),
    ParamItemDesc(PM_EDITFLOAT, PID_THRESHOLD, 1, 1853, 1842, 0.0f, kMax, 0.01f, 1843),
    ParamItemDesc(PM_EDITFLOAT, PID_RGB_VARIATION, 1, 1835, 1834, 0.0f, 100.0f, 0.1f, 1830),
    ParamItemDesc(PM_EDITINT, PID_U_EMITTER, 1, 1847, 1849, 1, 32767, 1848),
    ParamItemDesc(PM_EDITINT, PID_V_EMITTER, 1, 1850, 1851, 1, 32767, 1852),
    ParamItemDesc(PM_EDITFLOAT, PID_MAX_EMIT_ANGLE, 1, 1858, 1860, 0.0f, 180.0f, 1.0f, 1859),
    ParamItemDesc(PM_EDITFLOAT, PID_DIR_MASK_INTENSITY, 1, 1861, 1862, -kMax, kMax, 0.01f, 1012),
    MAP_BUTTON(PID_DIRECTION_MASK, 1011, "Direction Mask", 1012),
    ParamItemDesc(PM_COLOR, PID_COLOR, 1, 1821, 1829),
    ParamItemDesc(PM_CHECKBOX, PID_MANUAL_UPDATE, 0, 1856, 0),
    ParamItemDesc(PM_CHECKBOX, PID_RANDOM_DISTRIBUTION, 1, 1826, 1864),
    ParamItemDesc(PM_CHECKBOX, PID_USE_SELECTED_FACES, 1, 1825, 1846),
    ParamItemDesc(PM_CHECKBOX, PID_USE_MATERIAL_ID, 1, 1823, 1841),
    ParamItemDesc(PM_CHECKBOX, PID_USE_SMOOTHING_GROUP, 1, 1822, 1838),
    COMBO(PID_COORDINATE_SOURCE, 0, 1827, coordinateSources, 1828),
    ParamItemDesc(PM_CHECKBOX, PID_USE_COLOR, 1, 1820, 1829),
    ParamItemDesc(PM_CHECKBOX, PID_USE_MATERIAL, 0, 1844, 1854),
    ParamItemDesc(PM_CHECKBOX, PID_USE_LIGHTS, 0, 1845, 1855),
    ParamItemDesc(PM_CHECKBOX, PID_FRAGED_SPACES_ONLY, 0, 1866, 1867),
    ParamItemDesc(PM_CHECKBOX, PID_ACTIVE_EMITTERS_ONLY, 0, 1863, 1865),
    ParamItemDesc(PM_CHECKBOX, PID_SHOW_EMITTER, 0, 1824, 0),
    COMBO(PID_EMIT_DIRECTION, 1, 1478, emitDirections, 1857),
    ParamItemDesc(PM_EDITFLOAT, PID_DIRECTION_VARIATION, 1, 3052, 3053, 0.0f, 180.0f, 1.0f, 1016),
    ParamItemDesc(),
};

// The distance may be negative, while its variation is held to 0 to 100. The mask and its gradient
// share static button 1092. The direction is the one RADIO row that passes 1 for anim.
ParamItemDesc EmitterDistanceRollupItems[] = {
    ParamItemDesc(PM_EDITFLOAT, PID_DISTANCE, 1, 1084, 1085, -kMax, kMax, 0.1f, 1086),
    ParamItemDesc(PM_EDITFLOAT, PID_DISTANCE_VARIATION, 1, 1087, 1088, 0.0f, 100.0f, 1.0f, 1089),
    ParamItemDesc(PM_GRADIENT, PID_DISTANCE_MASK_GRADIENT, 1, 1090, 1092),
    MAP_BUTTON(PID_DISTANCE_MASK, 1091, "Distance Mask", 1092),
    RADIO(PID_DISTANCE_DIRECTION, 1, distanceDirectionButtons, 1093),
    ParamItemDesc(),
};

// The instance list and its buttons (1052, 1066 to 1068 and 1099) have no rows because they work
// on node references, not on parameters; a new row must not take one of those ids. The frame
// offset accepts both signs, -32767 to 32767, whereas map time and map distance stop at zero. The
// instance mask and its gradient share static button 1072.
ParamItemDesc TypeMappingRollupItems[] = {
    COMBO(PID_PARTICLE_TYPES, 0, 1039, particleTypes, 1041),
    COMBO(PID_STANDARD_PARTICLES, 0, 1040, standardShapes, 1854),
    ParamItemDesc(PM_EDITFLOAT, PID_TENSION, 1, 1042, 1043, 0.0f, 10.0f, 0.01f, 1855),
    ParamItemDesc(PM_EDITFLOAT, PID_TENSION_VARIATION, 1, 1045, 1044, 0.0f, 100.0f, 1.0f, 1856),
    ParamItemDesc(PM_EDITFLOAT, PID_COARSENESS_RENDER, 0, 1046, 1047, 0.0f, kMax, 0.01f, 1857),
    ParamItemDesc(PM_EDITFLOAT, PID_COARSENESS_VIEW, 0, 1048, 1049, 0.0f, kMax, 0.01f, 1858),
    ParamItemDesc(PM_CHECKBOX, PID_AUTO_COARSENESS, 0, 1050, 1859),
    ParamItemDesc(PM_CHECKBOX, PID_USE_SUBTREE, 0, 1053, 1862),
    ParamItemDesc(PM_CHECKBOX, PID_NORMALIZE_SIZE, 0, 1069, 1866),
    COMBO(PID_ANIM_OFFSET_KEYING, 0, 1051, offsetKeyings, 1860),
    ParamItemDesc(PM_EDITFLOAT, PID_INSTANCE_VARIATION, 1, 1111, 1112, 0.0f, 100.0f, 1.0f, 1113),
    ParamItemDesc(PM_GRADIENT, PID_INSTANCE_MASK_GRADIENT, 1, 1071, 1072),
    MAP_BUTTON(PID_INSTANCE_MASK, 1110, "Instance Mask", 1072),
    ParamItemDesc(PM_EDITINT, PID_FRAME_OFFSET, 1, 1054, 1055, -32767, 32767, 1861),
    RADIO(PID_MAP_TYPE, 0, mapTypeButtons, 0),
    ParamItemDesc(PM_EDITFLOAT, PID_MAP_TIME, 1, 1058, 1059, 0.0f, kMax, 0.01f, 1863),
    ParamItemDesc(PM_EDITFLOAT, PID_MAP_DISTANCE, 1, 1060, 1061, 0.0f, kMax, 0.1f, 1864),
    COMBO(PID_MATERIAL_SOURCE, 0, 1074, materialSources, 1865),
    ParamItemDesc(),
};

// Unlike the distance, the size cannot go below zero. The mask and its gradient switch together
// through 1071, but the ages gradient has 1068 to itself and can be shared or private
// independently of them.
ParamItemDesc SizeRollupItems[] = {
    ParamItemDesc(PM_EDITFLOAT, PID_SIZE, 1, 1072, 1073, 0.0f, kMax, 0.1f, 1074),
    ParamItemDesc(PM_EDITFLOAT, PID_SIZE_VARIATION, 1, 1075, 1076, 0.0f, 100.0f, 1.0f, 1077),
    ParamItemDesc(PM_GRADIENT, PID_SIZE_MASK_GRADIENT, 1, 1069, 1071),
    MAP_BUTTON(PID_SIZE_MASK, 1070, "Size Mask", 1071),
    ParamItemDesc(PM_GRADIENT, PID_SIZE_AGES_GRADIENT, 1, 1067, 1068),
    ParamItemDesc(),
};

// The two vector rows number their six controls differently. The alignment vector's ids form pairs
// three apart (1052 and 1055, 1053 and 1056, 1054 and 1057), the rotation vector's run on from
// 1033 to 1038. Copying one pattern to the other row would bind the wrong controls. The Point3
// limits apply kMax to each of the three coordinates.
ParamItemDesc RotationRollupItems[] = {
    RADIO(PID_ALIGN_PARTICLE_AXIS, 0, alignAxisButtons, 1078),
    COMBO(PID_ALIGNMENT_TYPE, 0, 1066, alignmentTypes, 1051),
    ParamItemDesc(PM_EDITFLOAT, PID_ALIGNMENT_VARIATION, 1, 1059, 1060, 0.0f, 180.0f, 1.0f, 1061),
    ParamItemDesc(PM_EDITPOINT3, PID_ALIGNMENT_VECTOR, 1, 1052, 1055, 1053, 1056, 1054, 1057,
                  Point3(-kMax, -kMax, -kMax), Point3(kMax, kMax, kMax), 0.01f, 1058),
    ParamItemDesc(PM_CHECKBOX, PID_INVERT_ALIGNMENT, 0, 1074, 1108),
    ParamItemDesc(PM_EDITFLOAT, PID_SPIN_TIME, 1, 1025, 1026, 0.0f, kMax, 0.01f, 1043),
    ParamItemDesc(PM_EDITFLOAT, PID_SPIN_TIME_VARIATION, 1, 1027, 1028, 0.0f, 100.0f, 1.0f, 1044),
    ParamItemDesc(PM_EDITFLOAT, PID_PHASE, 1, 1029, 1030, -kMax, kMax, 1.0f, 1045),
    ParamItemDesc(PM_EDITFLOAT, PID_PHASE_VARIATION, 1, 1031, 1032, 0.0f, 100.0f, 1.0f, 1046),
    ParamItemDesc(PM_EDITFLOAT, PID_SPIN_FRICTION, 1, 1075, 1076, 0.0f, kMax, 0.01f, 1077),
    ParamItemDesc(PM_EDITFLOAT, PID_SPIN_SPEED_DEPENDENCE, 1, 1063, 1064, 0.0f, kMax, 0.01f, 1067),
    ParamItemDesc(PM_EDITFLOAT, PID_SPIN_SIZE_DEPENDENCE, 1, 1068, 1069, -kMax, kMax, 0.01f, 1070),
    COMBO(PID_SPIN_AXIS_TYPE, 0, 1065, spinAxisTypes, 1049),
    RADIO(PID_SPIN_PARTICLE_AXIS, 0, spinAxisButtons, 1079),
    ParamItemDesc(PM_EDITFLOAT, PID_STRETCH, 1, 1041, 1042, -kMax, kMax, 0.01f, 1047),
    ParamItemDesc(PM_EDITFLOAT, PID_LAZINESS, 1, 1071, 1072, 0.0f, kMax, 0.01f, 1073),
    ParamItemDesc(PM_CHECKBOX, PID_SPIN_INVERT_ALIGNMENT, 0, 1062, 1107),
    ParamItemDesc(PM_EDITPOINT3, PID_ROTATION_VECTOR, 1, 1033, 1034, 1035, 1036, 1037, 1038,
                  Point3(-kMax, -kMax, -kMax), Point3(kMax, kMax, kMax), 0.01f, 1048),
    ParamItemDesc(PM_EDITFLOAT, PID_VECTOR_VARIATION, 1, 1039, 1040, 0.0f, 180.0f, 1.0f, 1050),
    ParamItemDesc(),
};

// The first row binds the same parameter with the same ids as a row of the first page, so both
// pages can show it at once; RemapQuillstormsRollups(PID_FRAGMENTATION_ON) brings both up to date.
// The material IDs here accept 0, unlike the Emitter page's, which begin at 1. Each of the six has
// its own static button and switches alone.
ParamItemDesc FragmentationRollupItems[] = {
    IMAGE_CHECK(PID_FRAGMENTATION_ON, 1118, 1119),
    ParamItemDesc(PM_EDITFLOAT, PID_FRAGMENT_VARIATION, 1, 1146, 1147, 0.0f, 100.0f, 1.0f, 1171),
    ParamItemDesc(PM_GRADIENT, PID_FRAGMENT_MASK_GRADIENT, 1, 1115, 1117),
    MAP_BUTTON(PID_FRAGMENT_MASK, 1116, "Fragment Mask", 1117),
    ParamItemDesc(PM_CHECKBOX, PID_FRAGMENT_USE_LIGHTS, 0, 1132, 1133),
    ParamItemDesc(PM_CHECKBOX, PID_PLIFE_SIZE, 0, 1163, 1164),
    ParamItemDesc(PM_CHECKBOX, PID_FRAGMENT_USE_DISTANCE, 0, 1165, 1166),
    ParamItemDesc(PM_CHECKBOX, PID_FRAGMENT_USE_ALIGNMENT, 0, 1167, 1168),
    ParamItemDesc(PM_CHECKBOX, PID_FRAGMENT_USE_EMIT_DIRECTION, 0, 1169, 1170),
    ParamItemDesc(PM_EDITFLOAT, PID_FRAGMENT_THRESHOLD, 1, 1134, 1135, 0.0f, kMax, 0.01f, 1136),
    RADIO(PID_FRAGMENT_TYPE, 0, fragmentTypeButtons, 1145),
    ParamItemDesc(PM_EDITFLOAT, PID_SMOOTHING_ANGLE, 1, 1139, 1140, 0.0f, 180.0f, 1.0f, 1141),
    ParamItemDesc(PM_EDITFLOAT, PID_FRAGMENT_MAX_SIZE, 1, 1142, 1143, 0.0f, kMax, 0.1f, 1144),
    ParamItemDesc(PM_EDITFLOAT, PID_THICKNESS, 1, 1120, 1121, 0.0f, kMax, 0.1f, 1122),
    ParamItemDesc(PM_EDITINT, PID_OUTSIDE_MAT_ID, 1, 1123, 1124, 0, 32767, 1125),
    ParamItemDesc(PM_EDITINT, PID_EDGE_MAT_ID, 1, 1126, 1127, 0, 32767, 1128),
    ParamItemDesc(PM_EDITINT, PID_BACKSIDE_MAT_ID, 1, 1129, 1130, 0, 32767, 1131),
    COMBO(PID_REST_MESH_TYPE, 0, 1162, restMeshTypes, 1148),
    ParamItemDesc(PM_EDITFLOAT, PID_REST_THICKNESS, 1, 1159, 1160, 0.0f, kMax, 0.1f, 1161),
    ParamItemDesc(PM_EDITINT, PID_REST_OUTSIDE_MAT_ID, 1, 1149, 1152, 0, 32767, 1153),
    ParamItemDesc(PM_EDITINT, PID_REST_EDGE_MAT_ID, 1, 1150, 1154, 0, 32767, 1155),
    ParamItemDesc(PM_EDITINT, PID_REST_BACKSIDE_MAT_ID, 1, 1151, 1156, 0, 32767, 1157),
    ParamItemDesc(),
};

// The start row is a PM_EDITTIME and takes just its two limits, without the extra number that
// follows the limits in the float rows. It may be negative, down to -32767. Repulsion and bounce
// accept both signs; friction and radius do not.
ParamItemDesc DynamicsRollupItems[] = {
    ParamItemDesc(PM_EDITFLOAT, PID_FRICTION, 1, 1078, 1079, 0.0f, kMax, 0.01f, 1080),
    ParamItemDesc(PM_EDITFLOAT, PID_REPULSION, 1, 3081, 3082, -kMax, kMax, 0.01f, 1015),
    ParamItemDesc(PM_EDITFLOAT, PID_RADIUS, 1, 3068, 3069, 0.0f, kMax, 0.01f, 1016),
    ParamItemDesc(PM_EDITFLOAT, PID_BOUNCE, 1, 3083, 3084, -kMax, kMax, 0.01f, 1017),
    ParamItemDesc(PM_EDITTIME, PID_DYNAMIC_START, 1, 3070, 3071, -32767, 32767, 1018),
    ParamItemDesc(),
};

// No parameters are bound on this page: its system list is filled and changed by the page's
// handler. The table still needs its end row, since whoever walks it must find the end at once.
ParamItemDesc MasterSystemRollupItems[] = {
    ParamItemDesc(),
};

// The eight map buttons bind parameters that other pages bind too, so a changed map has to be
// shown again in each open map of that parameter. Life and speed keep their ids from the first
// page; the other six have ids of this page. The rows do not follow the order of WitchButtons: the
// fragment mask is the fourth button here, but value 3 is the distance mask. PID_WITCH and
// PID_SHOW_MASKS share static button 1182. The preview's width and height start at 1, which rules
// out an empty picture.
ParamItemDesc MasksControlRollupItems[] = {
    ParamItemDesc(PM_CHECKBOX, PID_USE_MASK_PREVIEWS, 0, 1163, 1015),
    SMALL_MAP_BUTTON(PID_LIFE_MASK, 1812, "Life Mask", 1013),
    SMALL_MAP_BUTTON(PID_SPEED_MASK, 1813, "Speed Mask", 1014),
    SMALL_MAP_BUTTON(PID_SIZE_MASK, 1126, "Size Mask", 1009),
    SMALL_MAP_BUTTON(PID_FRAGMENT_MASK, 1127, "Fragment Mask", 1010),
    SMALL_MAP_BUTTON(PID_INSTANCE_MASK, 1125, "Instance Mask", 1008),
    SMALL_MAP_BUTTON(PID_DISTANCE_MASK, 1124, "Distance Mask", 1007),
    SMALL_MAP_BUTTON(PID_EMITTER_MAP, 1123, "Emitter Map", 1006),
    SMALL_MAP_BUTTON(PID_DIRECTION_MASK, 1122, "Direction Mask", 1005),
    RADIO(PID_WITCH, 0, WitchButtons, 1182),
    ParamItemDesc(PM_CHECKBOX, PID_SHOW_MASKS, 0, 1181, 1182),
    ParamItemDesc(PM_EDITINT, PID_PREVIEW_WIDTH, 0, 1016, 1017, 1, 1000, 1018),
    ParamItemDesc(PM_EDITINT, PID_PREVIEW_HEIGHT, 0, 1019, 1020, 1, 1000, 1021),
    ParamItemDesc(PM_EDITFLOAT, PID_SELFILLUMINATION, 0, 1022, 1023, 0.0f, 100.0f, 1.0f, 1024),
    RADIO(PID_UVW_SOURCE, 0, uvwSourceButtons, 1854),
    ParamItemDesc(),
};
