// Class identities: a super class id names the kind of a class, a Class_ID the class itself.
#pragma once

#include <cstdint>

// Identities are plain numbers compared by value. The class directory matches on the super class
// id and the Class_ID together, so two classes may share a Class_ID as long as their super classes
// differ.
typedef unsigned long SClass_ID;

class Class_ID {
public:
    // Both parts start with all 32 bits set, so a default id equals any other default id and
    // differs from Class_ID(0, 0).
    Class_ID() : a(0xFFFFFFFF), b(0xFFFFFFFF) {}
    Class_ID(unsigned long aa, unsigned long bb) : a(aa), b(bb) {}
    unsigned long PartA() const { return a; }
    unsigned long PartB() const { return b; }
    void SetPartA(unsigned long aa) { a = aa; }
    void SetPartB(unsigned long bb) { b = bb; }
    bool operator==(const Class_ID &o) const { return a == o.a && b == o.b; }
    bool operator!=(const Class_ID &o) const { return !(*this == o); }
    // Orders by the first part and uses the second only to break a tie: (1, 9) comes before (2,
    // 0), and (2, 0) before (2, 5). This agrees with ==, so ids can key a sorted container.
    bool operator<(const Class_ID &o) const { return a < o.a || (a == o.a && b < o.b); }

private:
    unsigned long a, b;
};

// Super class ids of the host.
enum : SClass_ID {
    // The fixed underlying type lets these constants pass as SClass_ID without a cast. Values must
    // stay distinct; they are not bit flags.
    GEN_DERIVOB_CLASS_ID = 0x0002,
    BASENODE_CLASS_ID = 0x0001,
    GEOMOBJECT_CLASS_ID = 0x0010,
    CAMERA_CLASS_ID = 0x0020,
    LIGHT_CLASS_ID = 0x0030,
    SHAPE_CLASS_ID = 0x0040,
    HELPER_CLASS_ID = 0x0050,
    SYSTEM_CLASS_ID = 0x0060,
    REF_MAKER_CLASS_ID = 0x0100,
    REF_TARGET_CLASS_ID = 0x0200,
    OSM_CLASS_ID = 0x0810,
    WSM_CLASS_ID = 0x0820,
    WSM_OBJECT_CLASS_ID = 0x0830,
    SCENE_IMPORT_CLASS_ID = 0x0A10,
    SCENE_EXPORT_CLASS_ID = 0x0A20,
    BMM_STORAGE_CLASS_ID = 0x0B10,
    BMM_FILTER_CLASS_ID = 0x0B20,
    BMM_IO_CLASS_ID = 0x0B30,
    BMM_DITHER_CLASS_ID = 0x0B40,
    BMM_COLORCUT_CLASS_ID = 0x0B50,
    IMAGE_FILTER_CLASS_ID = 0x0E00,
    UTILITY_CLASS_ID = 0x1020,
    TEXMAP_CLASS_ID = 0x0C10,
    MATERIAL_CLASS_ID = 0x0C00,
    SOUNDOBJ_CLASS_ID = 0x0D00,
    RENDERER_CLASS_ID = 0x0F00,
    ATMOSPHERIC_CLASS_ID = 0x1010,
    RENDER_EFFECT_CLASS_ID = 0x1090,
    CTRL_SHORT_CLASS_ID = 0x9001,
    CTRL_INTEGER_CLASS_ID = 0x9002,
    CTRL_FLOAT_CLASS_ID = 0x9003,
    CTRL_POINT2_CLASS_ID = 0x9004,
    CTRL_POINT3_CLASS_ID = 0x9005,
    CTRL_MATRIX3_CLASS_ID = 0x9008,
    CTRL_POSITION_CLASS_ID = 0x900B,
    CTRL_ROTATION_CLASS_ID = 0x900C,
    CTRL_SCALE_CLASS_ID = 0x900D,
    CTRL_MORPH_CLASS_ID = 0x900E,
    CTRL_USERTYPE_CLASS_ID = 0x900F,
    PARAMETER_BLOCK_CLASS_ID = 0x0008,
    PARAMETER_BLOCK2_CLASS_ID = 0x0082,
};
