// Value access: typed writes and reads, snapshots, map evaluation at a point,
// controllers and change announcements.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "host/control.h"
#include "host/pointshade.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamAccess.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

using namespace paramblock;

namespace {

// Types whose parameters can be animated by a controller.
bool TakesController(int type) {
    // The range test comes first because type codes come from nodes and may be out of range.
    // Within 0 to 12, the types that hold objects, text or bits are ruled out, so what passes is a
    // number or a few floats, which fits the four-float buffers used to carry values to and from
    // controllers.
    return type >= 0 && type <= 12 && type != PARAM_TEXMAP && type != PARAM_GRADIENT && type != PARAM_BLOCK &&
           type != PARAM_STRING && type != PARAM_COLORTEXMAP && type != PARAM_MATERIAL && type != PARAM_FLAGS;
}

// Point3 controllers serve the colour and point types; the rest are float controllers.
bool PointValued(int type) {
    // Two things rest on this answer: how many bytes ReadUntyped copies out of a controller, and
    // which controller class GetAnimParamControlType names. A type added here must hold at least
    // three floats, since 12 bytes are copied for it.
    return type == PARAM_ACOLOR || type == PARAM_POINT3 || type == PARAM_COLOR;
}

// A controller writes a value of its own kind, whatever the parameter it
// animates (a damaged file can give a float a transform controller), so it is
// read into room for the largest value a controller writes, a matrix.
struct ControllerValue {
    float words[16] = {};
};

// The caller's four floats go in first and come back afterwards, so elements the controller does
// not write keep what the caller put there. A controller that writes one float changes buf[0] and
// leaves buf[1] to buf[3] as they were. Anything it writes past the fourth float lands in the
// wider room and is dropped.
void ReadController(Control *c, TimeValue t, float buf[4], Interval &valid) {
    ControllerValue v;
    std::copy(buf, buf + 4, v.words);
    c->GetValue(t, v.words, valid, CTRL_ABSOLUTE);
    std::copy(v.words, v.words + 4, buf);
}

}  // namespace

// The flag alone is not enough: the held object is looked through and must also answer I_CONTROL.
// A node marked controlled whose object has no such interface gives null here, and the plain read
// and write paths then treat it as an ordinary value.
Control *ParameterBlock::ControllerOf(ParameterNode *node) {
    if (!node || !node->controlled)
        return nullptr;
    ReferenceTarget *held = LookThrough(node->value);
    return held ? static_cast<Control *>(held->GetInterface(I_CONTROL)) : nullptr;
}

// Looks up a node and the value object it holds in one step. A negative type1 switches the type
// test off, and type2 is then ignored. A missing node or a wrong type gives null for both results,
// but a node can come back with a null value when what it holds is not a value object, so callers
// test the two separately.
ParameterNode *ParameterBlock::ValueNode(int findPid, int index, int type1, int type2, Parameter *&value) {
    value = nullptr;
    ParameterNode *n = FindNode(findPid, index);
    if (!n || (type1 >= 0 && n->type != type1 && n->type != type2))
        return nullptr;
    value = AsValue(LookThrough(n->value));
    return n;
}

// ---- Writes

int ParameterBlock::WritePlain(ParameterNode *node, TimeValue t, int type, const void *value, size_t bytes) {
    // Controllers take their values through a buffer of the largest size
    // (see ControllerValue), so a small value never lets one read past it.
    auto toController = [&](Control *c) {
        // Integers and booleans arrive as 32-bit integers and are turned into a float, because
        // controllers work in floats: an integer 7 is handed over as 7.0, not as its bit pattern.
        // Other types are copied as floats, at most 16 bytes, and the rest of the buffer stays
        // zero.
        ControllerValue buf;
        if (type == PARAM_INT || type == PARAM_BOOL) {
            int32_t i;
            std::memcpy(&i, value, 4);
            buf.words[0] = float(i);
        } else {
            std::memcpy(buf.words, value, std::min(bytes, size_t(4 * sizeof(float))));
        }
        c->SetValue(t, buf.words, 1, CTRL_ABSOLUTE);
        return 1;
    };
    // An existing controller takes the write whether or not animation is on. Text has no float
    // form, so a string write to a controlled parameter answers 0 and changes nothing.
    if (Control *c = ControllerOf(node))
        return type == PARAM_STRING ? 0 : toController(c);
    Parameter *p = AsValue(LookThrough(node->value));
    if (Animating() && p && node->animatable && TakesController(node->type)) {
        // Only a parameter that can take a controller gets one made.
        if (Control *c = p->CreateController()) {
            // Preserving the old value first gives the new controller the parameter's value at
            // time 0, before the caller's value is written at time t. That inner write finds the
            // controller already in place, so it does not come back to make another one.
            SetControllerNode(node, c, 1);
            // SetControllerNode returns nothing and may decline, so success is judged by looking
            // at the node. The real node is asked, through self, because a node owned by another
            // block has its controller put in there. A controller that was not taken and has no
            // dependents is deleted here, since nothing else holds it.
            if (ControllerOf(node->self) == c)
                return toController(c);
            if (c->GetDependents().empty())
                c->DeleteThis();
        }
        // The attempt to put a controller in may have changed what the node holds, so the value
        // object is fetched again rather than used through the earlier pointer.
        p = AsValue(LookThrough(node->value));
    }
    if (!p)
        return 0;
    int answer = p->SetValue(type, t, const_cast<void *>(value));
    if (!answer)
        return 0;
    // Reached after a successful write to a value object; a refused write announces nothing.
    // Writes that went to a controller have already returned above, without this announcement.
    AnnounceNodeChange(node);
    return answer;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, float v) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? WritePlain(n, t, PARAM_FLOAT, &v, 4) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, int v) {
    ParameterNode *n = FindNode(findPid, index);
    // The copy into a fixed 32-bit integer matches the four bytes WritePlain reads back for
    // integer types.
    int32_t i = v;
    return n ? WritePlain(n, t, PARAM_INT, &i, 4) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, const Point3 &v) {
    ParameterNode *n = FindNode(findPid, index);
    float xyz[3] = {v.x, v.y, v.z};
    return n ? WritePlain(n, t, PARAM_POINT3, xyz, 12) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, const Color &v) {
    ParameterNode *n = FindNode(findPid, index);
    float rgb[3] = {v.r, v.g, v.b};
    return n ? WritePlain(n, t, PARAM_COLOR, rgb, 12) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, const char *text) {
    ParameterNode *n = FindNode(findPid, index);
    // The byte count is 0 because text is passed on as a pointer to the value object, and
    // WritePlain refuses strings for controllers before the count would be used.
    return n ? WritePlain(n, t, PARAM_STRING, text, 0) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, int bit, bool on) {
    ParameterNode *n = FindNode(findPid, index);
    // One bit is written through a small request holding the bit number and its new state, so the
    // other bits need not be known. Replacing the whole set is the job of the BitArray2 overload.
    ParamBitRequest req = {bit, on ? 1 : 0};
    return n ? WritePlain(n, t, PARAM_FLAGS, &req, sizeof(req)) : 0;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, void *value, int type) {
    // The pointer carries no type of its own, so the code given must match what it points to: the
    // casts below trust it. For flags this means a whole BitArray2, not the single-bit request
    // that the bit overload builds.
    switch (type) {
        case PARAM_TEXMAP:
            return SetValue(findPid, index, t, static_cast<TexmapParameter *>(value));
        case PARAM_BLOCK:
            return SetValue(findPid, index, t, static_cast<ParameterBlock *>(value));
        case PARAM_COLORTEXMAP:
            return SetValue(findPid, index, t, static_cast<ColorTexmapParameter *>(value));
        case PARAM_MATERIAL:
            return SetValue(findPid, index, t, static_cast<MaterialParameter *>(value));
        case PARAM_FLAGS:
            return SetValue(findPid, index, t, static_cast<const BitArray2 *>(value));
        default: {
            ParameterNode *n = FindNode(findPid, index);
            // A code that is no type has no value to write.
            if (!n || !value || !ValueBytes(type))
                return 0;
            // The type passed on is the caller's, not the node's, so a value object may be asked
            // to accept a type other than its own; its answer decides whether the write counts.
            return WritePlain(n, t, type, value, type == PARAM_STRING ? 0 : size_t(ValueBytes(type)));
        }
    }
}

// Common path for writes that hand a whole object to the value object. The two types limit which
// nodes are accepted, while code tells the value object what the pointer is. Unlike WritePlain it
// does not look for a controller or make one: a node without a value object answers 0.
int ParameterBlock::WriteObject(int findPid, int index, TimeValue t, int type1, int type2, int code, void *value) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, type1, type2, p);
    if (!n || !p || !value)
        return 0;
    int answer = p->SetValue(code, t, value);
    if (answer)
        AnnounceNodeChange(n);
    return answer;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, AColorGradient *g) {
    return WriteObject(findPid, index, t, PARAM_GRADIENT, PARAM_GRADIENT, PARAM_GRADIENT, g);
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, ColorTexmapParameter *p) {
    return WriteObject(findPid, index, t, PARAM_COLORTEXMAP, PARAM_COLORTEXMAP, PARAM_COLORTEXMAP, p);
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, TexmapParameter *p) {
    // The -1 pair lets a node of any type through, so the value object itself decides whether it
    // can take a texture map parameter.
    return WriteObject(findPid, index, t, -1, -1, PARAM_TEXMAP, p);
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, MaterialParameter *p) {
    return WriteObject(findPid, index, t, PARAM_MATERIAL, PARAM_MATERIAL, PARAM_MATERIAL, p);
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, Texmap *map) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    if (!n || !p)
        return 0;
    // The map goes into reference 0 of the value object, the same slot the map reads use. A null
    // map is not refused here, unlike a null pointer in WriteObject, and the on state and colour
    // are not written by this call.
    p->ReplaceReference(0, map);
    AnnounceNodeChange(n);
    return 1;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, Mtl *mtl) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_MATERIAL, PARAM_MATERIAL, p);
    if (!n || !p)
        return 0;
    p->ReplaceReference(0, mtl);
    // A material brings its own tree of animatable parts, so dependents are told that the
    // structure below this parameter has changed, besides the usual announcement that its value
    // has.
    NotifyDependents(FOREVER, PartID(n->pid), REFMSG_SUBANIM_STRUCTURE_CHANGED);
    AnnounceNodeChange(n);
    return 1;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, const BitArray2 *bits) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_FLAGS, PARAM_FLAGS, p);
    // The class is checked as well as the node's type because the next step casts to
    // FlagsParameter and reaches straight into its bits.
    if (!n || !p || !bits || p->ClassID() != FLAGSPARAM_CLASS_ID)
        return 0;
    static_cast<FlagsParameter *>(p)->bits = *bits;
    AnnounceNodeChange(n);
    return 1;
}

int ParameterBlock::SetValue(int findPid, int index, TimeValue t, ParameterBlock *block) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n || n->type != PARAM_BLOCK || !block)
        return 0;
    // The node found may stand for one in another block, so the exchange is done on the real node
    // in the block that owns it.
    ParameterNode *real = n->self;
    ParameterBlock *home = n->owner;
    // The cast goes by way of IParamBlock to reach the ReferenceTarget pointer that the node
    // holds, so the two sides compare as the same kind of pointer. Setting the block that is
    // already there must stop here: the steps below would add it a second time and then remove the
    // node that held it.
    if (LookThrough(real->value) == static_cast<ReferenceTarget *>(static_cast<IParamBlock *>(block))) {
        AnnounceNodeChange(n);
        return 1;
    }
    // The new block goes in before the old one goes, so a failure keeps the parameter.
    std::string name = real->name ? real->name : "";
    if (!home->AddParameter(block, findPid, real->name ? name.c_str() : nullptr, 0, -1.0e30f, 1.0e30f, 0, -1))
        return 0;
    home->RemoveNode(real, 1, 1);
    // The node found at the start may be the very one just removed, so it must not be used again;
    // a fresh lookup finds the one that took its place.
    ParameterNode *now = FindNode(findPid, index);
    if (!now)
        return 0;
    AnnounceNodeChange(now);
    return 1;
}

// ---- Reads

int ParameterBlock::ReadPlain(ParameterNode *n, TimeValue t, int type, float buf[4], bool &controlled,
                              Interval &valid) {
    // Tells the caller where the value came from, which matters because float and integer readers
    // put a controller's value through the node's dimension but take a value object's answer
    // without that step. It is set even on failure, so callers may declare it without a value.
    controlled = false;
    if (!n || !n->value)
        return 0;
    if (Control *c = ControllerOf(n)) {
        controlled = true;
        ReadController(c, t, buf, valid);
        return 1;
    }
    Parameter *p = AsValue(LookThrough(n->value));
    return p ? p->GetValue(type, t, buf, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, float &v, Interval &valid) {
    ParameterNode *n = FindNode(findPid, index);
    // The buffer starts from the caller's value and v is assigned after a successful read, so a
    // failed read leaves v as it was. ReadOr depends on this for its fallback values.
    float buf[4] = {v, 0.0f, 0.0f, 0.0f};
    bool controlled;
    int answer = ReadPlain(n, t, PARAM_FLOAT, buf, controlled, valid);
    if (answer)
        v = controlled && n->dim ? n->dim->Convert(buf[0]) : buf[0];
    return answer;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, int &v, Interval &valid) {
    ParameterNode *n = FindNode(findPid, index);
    float buf[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool controlled;
    if (!ReadPlain(n, t, PARAM_INT, buf, controlled, valid))
        return 0;
    // A controlled integer reads as the integer its float stands for; a value
    // object answers the integer itself.
    v = controlled ? TruncateToInt(n->dim ? n->dim->Convert(buf[0]) : buf[0]) : ftoi(buf[0]);
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Point3 &v, Interval &valid) {
    float buf[4] = {v.x, v.y, v.z, 0.0f};
    bool controlled;
    if (!ReadPlain(FindNode(findPid, index), t, PARAM_POINT3, buf, controlled, valid))
        return 0;
    v = Point3(buf[0], buf[1], buf[2]);
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Color &v, Interval &valid) {
    float buf[4] = {v.r, v.g, v.b, 0.0f};
    bool controlled;
    if (!ReadPlain(FindNode(findPid, index), t, PARAM_COLOR, buf, controlled, valid))
        return 0;
    v = Color(buf[0], buf[1], buf[2]);
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, char *text, int size, Interval &valid) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n || !n->value || !text || size <= 0 || n->controlled)
        return 0;
    Parameter *p = AsValue(LookThrough(n->value));
    // The size travels with the pointer so that the value object knows how much room there is.
    // Controlled nodes have been turned away above, in step with WritePlain, which refuses text
    // for a controller.
    ParamTextBuffer buf = {text, size};
    return p ? p->GetValue(PARAM_STRING, t, &buf, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, int bit, bool &on, Interval &valid) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n || !n->value || n->controlled)
        return 0;
    Parameter *p = AsValue(LookThrough(n->value));
    // The request names the bit and the value object fills in its state. An answer other than 1 is
    // a failure, and the caller's flag is then left alone.
    ParamBitRequest req = {bit, 0};
    if (!p || p->GetValue(PARAM_FLAGS, t, &req, valid) != 1)
        return 0;
    on = req.on != 0;
    return 1;
}

// The node's type decides what is written, so the caller must give room for the largest form it
// may meet: four bytes for an integer, twelve or more for colours and points, or a pointer for
// gradients and blocks. The type is reported back so that the caller can tell which it got.
int ParameterBlock::ReadUntyped(ParameterNode *n, TimeValue t, void *value, int &type, Interval &valid) {
    if (!n || !n->value || !value)
        return 0;
    type = n->type;
    ReferenceTarget *held = LookThrough(n->value);
    if (Control *c = ControllerOf(n)) {
        float buf[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ReadController(c, t, buf, valid);
        if (type == PARAM_INT || type == PARAM_BOOL) {
            // A controlled integer reads as the integer it stands for.
            int32_t i = TruncateToInt(n->dim ? n->dim->Convert(buf[0]) : buf[0]);
            std::memcpy(value, &i, 4);
        } else {
            // Three floats for colours and points, one float otherwise. For a type with a fourth
            // element, that element is not written and stays as the caller had it.
            std::memcpy(value, buf, PointValued(type) ? 12 : 4);
        }
        return 1;
    }
    if (type == PARAM_GRADIENT || type == PARAM_BLOCK) {
        // What is stored is a ReferenceTarget pointer, not one of the gradient or block type, so
        // the caller must read it back as that and convert it. No value is copied and no check for
        // null is made.
        std::memcpy(value, &held, sizeof(held));
        return 1;
    }
    Parameter *p = AsValue(held);
    if (!p)
        return 0;
    if (type == PARAM_FLAGS && p->ClassID() == FLAGSPARAM_CLASS_ID) {
        BitArray2 *bits = &static_cast<FlagsParameter *>(p)->bits;
        std::memcpy(value, &bits, sizeof(bits));
        return 0;
    }
    return p->GetValue(type, t, value, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, void *value, int &type, Interval &valid) {
    return ReadUntyped(FindNode(findPid, index), t, value, type, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, AColorGradient *g, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_GRADIENT, PARAM_GRADIENT, p);
    // Here the value object fills a gradient the caller supplies. The overload taking a pointer to
    // a pointer hands out the held gradient itself, so changes made through that one reach the
    // parameter.
    return n && p && g ? p->GetValue(PARAM_GRADIENT, t, g, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, AColorGradient **g, Interval &valid) {
    if (!g)
        return 0;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_GRADIENT, PARAM_GRADIENT, p);
    *g = n && p && p->ClassID() == GRADIENT_CLASS_ID ? static_cast<AColorGradient *>(p) : nullptr;
    return *g ? 1 : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ParameterBlock **b, Interval &valid) {
    if (!b)
        return 0;
    ParameterNode *n = FindNode(findPid, index);
    *b = n && n->type == PARAM_BLOCK ? AsBlock(LookThrough(n->value)) : nullptr;
    return *b ? 1 : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Texmap **map, Interval &valid) {
    if (!map)
        return 0;
    *map = nullptr;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    if (!n || !p)
        return 0;
    *map = dynamic_cast<Texmap *>(p->GetReference(0));
    // The answer is 1 even where no map is set or the reference is not a Texmap: it says that the
    // parameter exists. Callers must test the pointer before using it. The material read follows
    // the same rule.
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Mtl **mtl, Interval &valid) {
    if (!mtl)
        return 0;
    *mtl = nullptr;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_MATERIAL, PARAM_MATERIAL, p);
    if (!n || !p)
        return 0;
    *mtl = dynamic_cast<Mtl *>(p->GetReference(0));
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, TexmapParameter &out, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    return n && p ? p->GetValue(PARAM_TEXMAP, t, &out, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ColorTexmapParameter &out, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    return n && p ? p->GetValue(PARAM_COLORTEXMAP, t, &out, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, MaterialParameter &out, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_MATERIAL, PARAM_MATERIAL, p);
    return n && p ? p->GetValue(PARAM_MATERIAL, t, &out, valid) : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, BitArray2 *bits, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_FLAGS, PARAM_FLAGS, p);
    if (!n || !p || !bits || p->ClassID() != FLAGSPARAM_CLASS_ID)
        return 0;
    *bits = static_cast<FlagsParameter *>(p)->bits;
    return 1;
}

// ---- Snapshots

namespace {
int OnAt(Parameter *p, TimeValue t, Interval &valid) {
    // Starting from 0 means that a value object which cannot answer counts as off.
    int32_t on = 0;
    p->GetValue(PARAM_BOOL, t, &on, valid);
    return on;
}
}  // namespace

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, TexmapAccess *a, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    if (!n || !p || !a)
        return 0;
    // This form fills a snapshot the caller already has. The on state, colour and map are read one
    // by one from the value object at time t, so later changes to the parameter do not pass
    // through these setters.
    a->SetMapOn(OnAt(p, t, valid));
    a->SetTexmap(dynamic_cast<Texmap *>(p->GetReference(0)));
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ColorTexmapAccess *a, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_COLORTEXMAP, PARAM_COLORTEXMAP, p);
    if (!n || !p || !a)
        return 0;
    a->SetMapOn(OnAt(p, t, valid));
    // Black stands in if the value object gives no colour, since the answer of that read is not
    // tested.
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    p->GetValue(PARAM_COLOR, t, rgb, valid);
    a->SetColor(Color(rgb[0], rgb[1], rgb[2]));
    a->SetTexmap(dynamic_cast<Texmap *>(p->GetReference(0)));
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, MaterialAccess *a, Interval &valid) {
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_MATERIAL, PARAM_MATERIAL, p);
    if (!n || !p || !a)
        return 0;
    a->SetMtlOn(OnAt(p, t, valid));
    a->SetMaterial(dynamic_cast<Mtl *>(p->GetReference(0)));
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, AColorGradientAccess *a, Interval &valid) {
    AColorGradient *g = nullptr;
    // Passing the address of the pointer picks the overload that finds the held gradient, not the
    // one that fills a gradient.
    if (!a || !GetValue(findPid, index, t, &g, valid))
        return 0;
    a->SetAColorGradient(g);
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ParameterBlockAccess *a, Interval &valid) {
    ParameterBlock *b = nullptr;
    if (!a || !GetValue(findPid, index, t, &b, valid))
        return 0;
    a->SetParameterBlock(b);
    return 1;
}

// A snapshot that cannot be made answers 0 with a null pointer.
int ParameterBlock::GetValue(int findPid, int index, TimeValue t, TexmapAccess **a, Interval &valid) {
    if (!a)
        return 0;
    *a = nullptr;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_TEXMAP, PARAM_COLORTEXMAP, p);
    if (!n)
        return 0;
    // A plain map parameter can be given straight to the snapshot. A coloured one is a different
    // class, so an empty snapshot is made and filled by the overload above. The answer reports
    // whether the snapshot was allocated, not whether the filling succeeded, and the caller is
    // left holding the new object.
    if (n->type == PARAM_TEXMAP) {
        *a = new (std::nothrow)
            TexmapAccess(p && p->ClassID() == TEXMAPPARAM_CLASS_ID ? static_cast<TexmapParameter *>(p) : nullptr);
    } else {
        *a = new (std::nothrow) TexmapAccess();
        if (*a)
            GetValue(findPid, index, t, *a, valid);
    }
    return *a ? 1 : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ColorTexmapAccess **a, Interval &valid) {
    if (!a)
        return 0;
    *a = nullptr;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_COLORTEXMAP, PARAM_COLORTEXMAP, p);
    if (!n)
        return 0;
    *a = new (std::nothrow) ColorTexmapAccess(
        p && p->ClassID() == COLORTEXMAPPARAM_CLASS_ID ? static_cast<ColorTexmapParameter *>(p) : nullptr);
    return *a ? 1 : 0;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, MaterialAccess **a, Interval &valid) {
    if (!a)
        return 0;
    *a = nullptr;
    Parameter *p;
    ParameterNode *n = ValueNode(findPid, index, PARAM_MATERIAL, PARAM_MATERIAL, p);
    if (!n)
        return 0;
    *a = new (std::nothrow)
        MaterialAccess(p && p->ClassID() == MATERIALPARAM_CLASS_ID ? static_cast<MaterialParameter *>(p) : nullptr);
    return *a ? 1 : 0;
}

namespace {
// A new snapshot A of the object of type X the block holds there.
template <class A, class X>
int NewSnapshot(ParameterBlock *b, int findPid, int index, TimeValue t, A **a, Interval &valid) {
    if (!a)
        return 0;
    *a = nullptr;
    // The type X selects the read overload through the address of x. The snapshot is made after a
    // successful read, so unlike the map and material forms it is not built around a null object.
    X *x = nullptr;
    if (!b->GetValue(findPid, index, t, &x, valid))
        return 0;
    *a = new (std::nothrow) A(x);
    return *a ? 1 : 0;
}
}  // namespace

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, AColorGradientAccess **a, Interval &valid) {
    return NewSnapshot<AColorGradientAccess, AColorGradient>(this, findPid, index, t, a, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, ParameterBlockAccess **a, Interval &valid) {
    return NewSnapshot<ParameterBlockAccess, ParameterBlock>(this, findPid, index, t, a, valid);
}

// ---- Maps at a point

int ParameterBlock::EvalMap(int findPid, int index, TimeValue t, Point3 &p, Point3 &dp, Color *c, float *v,
                            Interval &valid) {
    // One of c and v must be given: c asks for a colour, and where it is null the result is
    // written through v without a further test. All types are let through the lookup because the
    // branches below treat each kind of map differently and refuse the rest.
    Parameter *value;
    ParameterNode *n = ValueNode(findPid, index, -1, -1, value);
    if (!n || !value)
        return 0;
    Texmap *map = nullptr;
    if (n->type == PARAM_TEXMAP) {
        map = dynamic_cast<Texmap *>(value->GetReference(0));
        if (!map)
            return 0;
        // A map that is switched off still counts as a result, black or 0 with answer 1, while a
        // missing map answers 0 and leaves the output untouched.
        if (!OnAt(value, t, valid)) {
            if (c)
                *c = Color(0.0f, 0.0f, 0.0f);
            else
                *v = 0.0f;
            return 1;
        }
    } else if (n->type == PARAM_COLORTEXMAP) {
        map = dynamic_cast<Texmap *>(value->GetReference(0));
        // A coloured map parameter has a colour of its own to fall back on, for a missing map as
        // well as one switched off. With colour (0.2, 0.4, 0.6) and the map off, that colour is
        // the result, where a plain map parameter would give black.
        if (!map || !OnAt(value, t, valid)) {
            if (c) {
                float rgb[3] = {0.0f, 0.0f, 0.0f};
                int answer = value->GetValue(PARAM_COLOR, t, rgb, valid);
                *c = Color(rgb[0], rgb[1], rgb[2]);
                return answer;
            }
            return value->GetValue(PARAM_FLOAT, t, v, valid);
        }
    } else {
        return 0;
    }
    PointShadeContext sc(t, p, dp);
    if (c) {
        // The alpha of the map's colour is dropped, since the caller's Color has three channels.
        AColor a = map->EvalColor(sc);
        *c = Color(a.r, a.g, a.b);
    } else {
        *v = map->EvalMono(sc);
    }
    return 1;
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Point3 &p, Point3 &dp, Color &c, Interval &valid) {
    return EvalMap(findPid, index, t, p, dp, &c, nullptr, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Point3 &p, Color &c, Interval &valid) {
    // Without a dp from the caller the map is evaluated with a zero one, as at a single point with
    // no extent.
    Point3 dp(0.0f, 0.0f, 0.0f);
    return EvalMap(findPid, index, t, p, dp, &c, nullptr, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Point3 &p, Point3 &dp, float &v, Interval &valid) {
    return EvalMap(findPid, index, t, p, dp, nullptr, &v, valid);
}

int ParameterBlock::GetValue(int findPid, int index, TimeValue t, Point3 &p, float &v, Interval &valid) {
    Point3 dp(0.0f, 0.0f, 0.0f);
    return EvalMap(findPid, index, t, p, dp, nullptr, &v, valid);
}

// ---- Convenience getters

namespace {
// What a read gives, or v as it was where the read fails. A pointer is read
// through its address, a value in place.
template <class T>
T ReadOr(ParameterBlock *b, int findPid, int index, TimeValue t, T v) {
    // The validity interval is needed by the read but thrown away, so a caller that caches the
    // result must use GetValue instead. Passing the address for pointers also matters for overload
    // choice: a snapshot pointer passed as it is would select the overload that fills an existing
    // snapshot.
    Interval valid;
    if constexpr (std::is_pointer<T>::value)
        b->GetValue(findPid, index, t, &v, valid);
    else
        b->GetValue(findPid, index, t, v, valid);
    return v;
}
}  // namespace

Color ParameterBlock::GetColor(int findPid, int index, TimeValue t) {
    return ReadOr(this, findPid, index, t, Color(0.0f, 0.0f, 0.0f));
}

Point3 ParameterBlock::GetPoint3(int findPid, int index, TimeValue t) {
    return ReadOr(this, findPid, index, t, Point3(0.0f, 0.0f, 0.0f));
}

int ParameterBlock::GetInt(int findPid, int index, TimeValue t) {
    return ReadOr(this, findPid, index, t, 0);
}

float ParameterBlock::GetFloat(int findPid, int index, TimeValue t) {
    return ReadOr(this, findPid, index, t, 0.0f);
}

Texmap *ParameterBlock::GetTexmap(int findPid, int index, TimeValue t) {
    // The type is spelled out because nullptr alone would not tell the template which pointer is
    // wanted.
    return ReadOr<Texmap *>(this, findPid, index, t, nullptr);
}

Mtl *ParameterBlock::GetMaterial(int findPid, int index, TimeValue t) {
    return ReadOr<Mtl *>(this, findPid, index, t, nullptr);
}

AColorGradient *ParameterBlock::GetAColorGradient(int findPid, int index, TimeValue t) {
    return ReadOr<AColorGradient *>(this, findPid, index, t, nullptr);
}

ParameterBlock *ParameterBlock::GetParameterBlock(int findPid, int index) {
    // Time 0 is a placeholder: the block read does not use its time argument.
    return ReadOr<ParameterBlock *>(this, findPid, index, 0, nullptr);
}

bool ParameterBlock::GetFlag(int findPid, int index, TimeValue t, int bit) {
    bool on = false;
    Interval valid;
    GetValue(findPid, index, t, bit, on, valid);
    return on;
}

TexmapAccess *ParameterBlock::GetTexmapAccess(int findPid, int index, TimeValue t) {
    // Each successful call allocates a new snapshot, so the result should be kept and released by
    // the caller rather than asked for repeatedly.
    return ReadOr<TexmapAccess *>(this, findPid, index, t, nullptr);
}

ColorTexmapAccess *ParameterBlock::GetColorTexmapAccess(int findPid, int index, TimeValue t) {
    return ReadOr<ColorTexmapAccess *>(this, findPid, index, t, nullptr);
}

MaterialAccess *ParameterBlock::GetMaterialAccess(int findPid, int index, TimeValue t) {
    return ReadOr<MaterialAccess *>(this, findPid, index, t, nullptr);
}

AColorGradientAccess *ParameterBlock::GetAColorGradientAccess(int findPid, int index, TimeValue t) {
    return ReadOr<AColorGradientAccess *>(this, findPid, index, t, nullptr);
}

ParameterBlockAccess *ParameterBlock::GetParameterBlockAccess(int findPid, int index) {
    return ReadOr<ParameterBlockAccess *>(this, findPid, index, 0, nullptr);
}

// ---- Controllers

Control *ParameterBlock::GetController(int findPid, int index) {
    return ControllerOf(FindNode(findPid, index));
}

void ParameterBlock::SetController(int findPid, int index, Control *c, int preserve) {
    ParameterNode *n = FindNode(findPid, index);
    if (n)
        SetControllerNode(n, c, preserve);
}

void ParameterBlock::SetControllerNode(ParameterNode *n, Control *c, int preserve) {
    // The change is made in the block that owns the real node, so that SetParameter runs on the
    // table the node belongs to.
    if (n->owner != this) {
        n->owner->SetControllerNode(n->self, c, preserve);
        return;
    }
    // A null controller does not clear the parameter; that is what RemoveController is for.
    // Refusals are silent, so a caller that must know, as WritePlain does, checks the node
    // afterwards.
    if (!c || !n->animatable || !TakesController(n->type))
        return;
    float buf[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int type = n->type;
    bool carried = false;
    if (preserve && n->value) {
        Interval valid = FOREVER;
        // The old value must be read before SetParameter, which puts the controller in its place.
        // An answer other than 1 means there is nothing to carry over, and the controller then
        // keeps its own value.
        carried = ReadUntyped(n, 0, buf, type, valid) == 1;
    }
    SetParameter(n, c, n->isStatic ? 0 : 1, 1);
    // The controller is checked first because a node without one would, while animating, lead
    // WritePlain to create another controller and come back here. For an integer, buf holds the
    // 32-bit integer itself, and WritePlain turns it into the float the controller expects.
    if (carried && ControllerOf(n))
        WritePlain(n, 0, type, buf, sizeof(buf));
}

void ParameterBlock::RemoveController(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    if (n)
        RemoveControllerNode(n);
}

void ParameterBlock::RemoveControllerNode(ParameterNode *n) {
    if (n->owner != this) {
        n->owner->RemoveControllerNode(n->self);
        return;
    }
    if (!n->controlled)
        return;
    float buf[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int type = n->type;
    bool carried = false;
    if (n->value) {
        Interval valid = FOREVER;
        // The value at time 0 is taken from the controller while it is still in place; the rest of
        // the animation is not kept. An integer parameter is stored in buf as an integer, already
        // put through its dimension if it has one.
        carried = ReadUntyped(n, 0, buf, type, valid) == 1;
    }
    ParameterDesc row;
    row.type = n->type;
    row.pid = n->pid;
    // The replacement is made before the controller is taken out, so if it cannot be made the
    // parameter keeps its controller and stays usable.
    ReferenceTarget *fresh = NewValueOfType(row, true);
    if (!fresh)
        return;
    SetParameter(n, fresh, n->isStatic ? 0 : 1, 1);
    // The value is written straight to the new object. Going through WritePlain while animating
    // could give the parameter a controller again, undoing the removal.
    if (carried)
        if (Parameter *p = AsValue(fresh))
            p->SetValue(type, 0, buf);
}

BOOL ParameterBlock::AssignController(Animatable *control, int subAnim) {
    ParameterNode *n = SubNode(subAnim);
    if (!n)
        return FALSE;
    // A null control means that the controller is to be removed, while an object without a control
    // interface is refused. TRUE says that the request was passed on, not that the node accepted
    // it, since SetControllerNode can decline without an answer.
    if (control) {
        Control *c = static_cast<Control *>(control->GetInterface(I_CONTROL));
        if (!c)
            return FALSE;
        SetControllerNode(n, c, 1);
    } else {
        RemoveControllerNode(n);
    }
    return TRUE;
}

int ParameterBlock::KeyFrameAtTime(int findPid, int index, TimeValue t) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n || !n->value)
        return 0;
    ReferenceTarget *held = LookThrough(n->value);
    // Map and material parameters are asked through their value object, not through a controller
    // on the node. The class is compared before the cast because the held object need not be one
    // of the three that derive from MapParameterBase.
    if (n->type == PARAM_TEXMAP || n->type == PARAM_COLORTEXMAP || n->type == PARAM_MATERIAL) {
        Class_ID cid = held ? held->ClassID() : Class_ID();
        if (cid == TEXMAPPARAM_CLASS_ID || cid == COLORTEXMAPPARAM_CLASS_ID || cid == MATERIALPARAM_CLASS_ID)
            return static_cast<MapParameterBase *>(held)->HasKeyAtTime(t);
        return 0;
    }
    if (Control *c = ControllerOf(n))
        return c->IsKeyAtTime(t, 0) ? 1 : 0;
    return 0;
}

SClass_ID ParameterBlock::GetAnimParamControlType(int anim) {
    ParameterNode *n = SubNode(anim);
    // Codes outside 0 to 12 answer 0. Inside that range a type that is not point-valued gets the
    // float class, even one that TakesController would refuse, so the answer alone does not show
    // that a controller can be assigned.
    if (!n || n->type < 0 || n->type > 12)
        return 0;
    return PointValued(n->type) ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID;
}

// ---- Announcements

int ParameterBlock::ParameterChanged(int changedPid) {
    if (!FindNode(changedPid, 0))
        return 0;
    AnnounceChange(changedPid);
    return 1;
}

int ParameterBlock::ParameterChanged(void *value) {
    // The search goes through the chains of all 20 buckets and stops at the first match. An object
    // is recognised both as the node stores it and as LookThrough finds it behind what is stored.
    for (int b = 0; b < 20; ++b)
        for (ParameterNode *n = FirstNode(&buckets[b]); n; n = NextNode(n))
            if (n->value && (n->value == value || LookThrough(n->value) == value)) {
                AnnounceChange(pid);
                return 1;
            }
    return 0;
}

int ParameterBlock::GetRefNum(int findPid, int index) {
    // The reference number is stored in the node, so the numbering is brought up to date before it
    // is read. GetAnimNum needs no such step, as it works the index out on request.
    NumberReferences();
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->refNum : -1;
}

int ParameterBlock::GetAnimNum(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? SubIndexOf(n) : -1;
}

int ParameterBlock::AnimNumToParamNum(int anim) {
    // The way back from GetAnimNum: SubNode takes the index and the node gives its pid. Where
    // several nodes share a pid, the result does not say which of them it was.
    ParameterNode *n = SubNode(anim);
    return n ? n->pid : -1;
}
