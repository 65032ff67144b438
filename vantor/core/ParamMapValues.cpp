/*
 * Implements value objects that pair a referenced map or material with an on switch and, in one
 * case, with a colour the map can stand in for. A read first brings the stored switch and colour
 * up to date from their controllers, then converts them to the type asked for. A write stores the
 * value and, while the host animates, keys it. Copies between two value objects clone what is
 * referred to instead of sharing it. Saving and loading cover only the plain numbers, staged so
 * that a failed load changes nothing.
 */
#include "vantor/core/ParamMapValues.h"

#include <cstring>
#include <new>

#include "vantor/core/BOOLControl.h"
#include "vantor/core/ValueChunks.h"
#include "vantor/core/ValueWords.h"

using lefields::Get;
using lefields::Put;
using namespace valuewords;

namespace {

// Stretches the distance of v from origin: with origin 1 and scale 2, 3 becomes 1 + 2 * (3 - 1) =
// 5.
float Scaled(float v, float origin, float scale, ParamDimension *dim) {
    if (!dim)
        return origin + scale * (v - origin);
    // The scaling happens in the units dim converts to, and origin must be in those units already.
    // If Convert multiplies by 100, v = 0.5 with origin 10 and scale 2 goes to 50, then 90, and
    // back to 0.9.
    return dim->UnConvert(origin + scale * (dim->Convert(v) - origin));
}

ReferenceTarget *CloneOf(ReferenceTarget *from) {
    if (!from)
        return nullptr;
    NoRemap remap;
    return from->Clone(remap);
}

// One template serves the three classes, which differ only in name and ids. The name pointer is
// kept as given, so it must outlive the descriptor, as the literals below do.
template <class P>
class ParameterClassDesc : public ClassDesc {
public:
    ParameterClassDesc(const char *name, SClass_ID super, Class_ID cid) : name(name), super(super), cid(cid) {}
    int IsPublic() override { return 0; }
    // The cast to Control comes before the pointer turns into void, because the receiver can only
    // cast back to the type it had, as AnimateOn does with CreateInstance. The result is null when
    // memory runs out.
    void *Create(int loading) override { return static_cast<Control *>(new (std::nothrow) P()); }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return super; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return "Default"; }

private:
    const char *name;
    SClass_ID super;
    Class_ID cid;
};

// Names and ids repeat what GetClassName, SuperClassID and ClassID of each class return, so a
// change on one side must be made on the other.
ParameterClassDesc<ColorTexmapParameter> colorTexmapDesc("AColor-Texmap-Parameter", CTRL_POINT3_CLASS_ID,
                                                         COLORTEXMAPPARAM_CLASS_ID);
ParameterClassDesc<TexmapParameter> texmapDesc("Texmap-Parameter", CTRL_FLOAT_CLASS_ID, TEXMAPPARAM_CLASS_ID);
ParameterClassDesc<MaterialParameter> materialDesc("Material-Parameter", CTRL_FLOAT_CLASS_ID, MATERIALPARAM_CLASS_ID);

}  // namespace

ClassDesc *GetColorTexmapParameterClassDesc() {
    return &colorTexmapDesc;
}
ClassDesc *GetTexmapParameterClassDesc() {
    return &texmapDesc;
}
ClassDesc *GetMaterialParameterClassDesc() {
    return &materialDesc;
}

// ---- MapParameterBase

MapParameterBase::MapParameterBase(int n, int onIndex, int colorIndex)
    : numRefs(n), onRef(onIndex), colorRef(colorIndex) {}

MapParameterBase::~MapParameterBase() {
    // The derived part is already gone here, so virtual calls made meanwhile reach the versions in
    // this class. NumRefs, GetReference and SetReference must therefore stay implemented at this
    // level.
    DeleteAllRefsFromMe();
}

RefResult MapParameterBase::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                             RefMessage message) {
    return message == REFMSG_ITEM_CHANGED ? REF_STOP : REF_SUCCEED;
}

void MapParameterBase::RescaleWorldUnits(float f) {
    // The flag marks this object as done, so one reached by several paths is rescaled once. It is
    // not cleared here and must be clear before the next pass.
    if (TestAFlag(A_WORK1))
        return;
    SetAFlag(A_WORK1);
    for (int i = 0; i < numRefs; ++i)
        if (refs[i])
            refs[i]->RescaleWorldUnits(f);
}

int MapParameterBase::HasKeyAtTime(TimeValue t) {
    Animatable *order[3] = {ColorController(), OnController(), refs[0]};
    for (Animatable *a : order)
        if (a && a->IsKeyAtTime(t, 0))
            return 1;
    return 0;
}

Control *MapParameterBase::ControllerOfKind(int ref, SClass_ID kind) {
    // A negative ref means the class has no such place. An empty place and an object of another
    // kind also end as null, so callers need one test only.
    Control *c = ref >= 0 ? dynamic_cast<Control *>(refs[ref]) : nullptr;
    return c && c->SuperClassID() == kind ? c : nullptr;
}

// Refreshes the stored switch itself, so even a read changes this object. Without a controller the
// stored value stands.
void MapParameterBase::EvaluateOn(TimeValue t, Interval &valid) {
    if (Control *c = OnController()) {
        float f = 0.0f;
        c->GetValue(t, &f, valid, CTRL_ABSOLUTE);
        on = TruncateToInt(f);
    }
    // Comes last so that an empty place 0 overrides whatever the controller gave.
    if (!refs[0])
        on = 0;
}

void MapParameterBase::SetOn(int32_t v) {
    // With a target, -3 gives 0, 1 stays 1 and 7 gives 1. Without one the result is 0, so the
    // target must be in place before its switch is set.
    on = !refs[0] ? 0 : (v < 0 ? 0 : (v > 1 ? 1 : v));
}

void MapParameterBase::CopyReference(int i, ReferenceTarget *from) {
    ReplaceReference(i, CloneOf(from), TRUE);
}

void MapParameterBase::CopyTargetAndOn(MapParameterBase *from) {
    // Taken as stored, neither evaluated nor clamped, since the controller that drives it is
    // cloned along.
    int32_t o = from->on;
    CopyReference(0, from->refs[0]);
    CopyReference(1, from->refs[1]);
    on = o;
}

void MapParameterBase::GiveMapAndOn(MapParameterBase *to, TimeValue t) {
    int32_t o = on;
    to->CopyReference(0, refs[0]);
    // The switch controller sits at place 1 in a map value and at place 2 in a colour map value,
    // so each side uses its own onRef.
    to->CopyReference(to->onRef, refs[onRef]);
    // Going through SetValue clamps the switch and, while the host animates, also keys it at t in
    // the receiver.
    to->SetValue(PARAM_BOOL, t, &o);
}

void MapParameterBase::TakeMapAndOn(MapParameterBase *from, TimeValue t) {
    int32_t o = 0;
    Interval valid = FOREVER;
    // Reading through GetValue evaluates the source at t before its references are cloned. The
    // interval is only there for the call and is dropped.
    from->GetValue(PARAM_BOOL, t, &o, valid);
    CopyReference(0, from->GetReference(0));
    CopyReference(onRef, from->GetReference(from->onRef));
    on = o;
}

void MapParameterBase::AnimateOn(TimeValue t) {
    if (!Animating())
        return;
    float f = float(on);
    // A reference that is not a float controller counts as none, so it is replaced here by a new
    // controller.
    if (!OnController()) {
        auto *c = static_cast<Control *>(CreateInstance(CTRL_FLOAT_CLASS_ID, BOOLCONTROL_CLASS_ID));
        // The switch is already stored at this point, so without a controller the write still
        // holds but sets no key.
        if (!c)
            return;
        ReplaceReference(onRef, c, TRUE);
        c->SetValue(0, &f, TRUE, CTRL_ABSOLUTE);
        NotifyDependents(FOREVER, 0, REFMSG_ITEM_CHANGED, NOTIFY_ALL, TRUE);
    }
    OnController()->SetValue(t, &f, TRUE, CTRL_ABSOLUTE);
}

void MapParameterBase::AnnounceTarget() {
    NotifyDependents(FOREVER, 0, REFMSG_NODE_NAMECHANGE, NOTIFY_ALL, TRUE);
}

std::string MapParameterBase::TargetName(const char *prefix) {
    return std::string(prefix) + (Target() ? Target()->GetFullName() : std::string());
}

int MapParameterBase::PaintTarget(HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll, DWORD flags,
                                  const char *none, ParamDimension *dim) {
    // Without a target the text none is painted, a target switched on paints its own track, and
    // one switched off shows only its name.
    if (!Target()) {
        PaintText(hdc, rcTrack, 4 - scroll, none);
        return 1;
    }
    if (on)
        return Target()->PaintTrack(dim, hdc, rcTrack, rcPaint, zoom, scroll, flags);
    PaintText(hdc, rcTrack, 4 - scroll, (Target()->GetFullName() + " (inactive)").c_str());
    return 1;
}

// ---- TexmapParameter

int TexmapParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    // Other types are turned away before anything is evaluated, so they leave the switch and valid
    // untouched.
    if (type != PARAM_INT && type != PARAM_BOOL && type != PARAM_TEXMAP && type != PARAM_COLORTEXMAP)
        return 0;
    EvaluateOn(t, valid);
    switch (type) {
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(v, 0, on);
            return 1;
        case PARAM_TEXMAP: {
            // v must be the address of a TexmapParameter itself, since a cast from void cannot
            // adjust the pointer.
            auto *to = static_cast<TexmapParameter *>(v);
            to->on = on;
            to->CopyReference(0, refs[0]);
            to->CopyReference(1, refs[1]);
            return 1;
        }
        default:
            GiveMapAndOn(static_cast<ColorTexmapParameter *>(v), t);
            return 1;
    }
}

int TexmapParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_INT:
        case PARAM_BOOL:
            // SetOn runs first so that AnimateOn keys the clamped switch and not the raw int.
            SetOn(IntAt(v, 0));
            AnimateOn(t);
            return 1;
        case PARAM_TEXMAP: {
            CopyTargetAndOn(static_cast<TexmapParameter *>(v));
            AnnounceTarget();
            return 1;
        }
        case PARAM_COLORTEXMAP:
            TakeMapAndOn(static_cast<ColorTexmapParameter *>(v), t);
            AnnounceTarget();
            return 1;
        default:
            return 0;
    }
}

Parameter *TexmapParameter::Clone() {
    auto *p = new (std::nothrow) TexmapParameter();
    if (p)
        p->CopyTargetAndOn(this);
    return p;
}

std::string TexmapParameter::SubAnimName(int i) {
    switch (i) {
        case 0:
            return TargetName("Map: ");
        case 1:
            return "Use Texture-Map";
        default:
            return "";
    }
}

ParamDimension *TexmapParameter::GetParamDimension(int i) {
    return i == 1 ? stdNormalizedDim : defaultDim;
}

int TexmapParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                DWORD flags) {
    return PaintTarget(hdc, rcTrack, rcPaint, zoom, scroll, flags, "Texmap: NONE", dim);
}

namespace {
template <class S>
IOResult SaveOn(S *s, USHORT id, int32_t on) {
    return valuechunks::SaveChunk(s, id, [&](S *s) { return Put(s, on); });
}
// The switch changes only once the whole level was read.
template <class L>
IOResult LoadOn(L *l, USHORT id, int32_t &on) {
    // Starts as the present switch, so a level without the chunk leaves on as it was.
    int32_t staged = on;
    IOResult res = valuechunks::LoadChunks(l, id, [&](L *l) { return Get(l, staged); });
    if (res == IO_OK)
        on = staged;
    return res;
}
}  // namespace

IOResult TexmapParameter::Save(AppSave *s) {
    return SaveOn(s, 0x2018, on);
}
IOResult TexmapParameter::Load(AppLoad *l) {
    return LoadOn(l, 0x2018, on);
}
IOResult TexmapParameter::Save(ISave *s) {
    return SaveOn(s, 0x2018, on);
}
IOResult TexmapParameter::Load(ILoad *l) {
    return LoadOn(l, 0x2018, on);
}

// ---- MaterialParameter

int MaterialParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    if (type != PARAM_INT && type != PARAM_BOOL && type != PARAM_MATERIAL)
        return 0;
    EvaluateOn(t, valid);
    if (type != PARAM_MATERIAL) {
        PutInt(v, 0, on);
        return 1;
    }
    // Only PARAM_MATERIAL gets this far, and v must then point to a MaterialParameter.
    auto *to = static_cast<MaterialParameter *>(v);
    to->on = on;
    to->CopyReference(0, refs[0]);
    to->CopyReference(1, refs[1]);
    return 1;
}

int MaterialParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_INT:
        case PARAM_BOOL:
            SetOn(IntAt(v, 0));
            AnimateOn(t);
            return 1;
        case PARAM_MATERIAL: {
            CopyTargetAndOn(static_cast<MaterialParameter *>(v));
            AnnounceTarget();
            return 1;
        }
        default:
            return 0;
    }
}

Parameter *MaterialParameter::Clone() {
    auto *p = new (std::nothrow) MaterialParameter();
    if (p)
        p->CopyTargetAndOn(this);
    return p;
}

std::string MaterialParameter::SubAnimName(int i) {
    switch (i) {
        case 0:
            return TargetName("Material: ");
        case 1:
            return "Use Material";
        default:
            return "";
    }
}

ParamDimension *MaterialParameter::GetParamDimension(int i) {
    return i == 1 ? stdNormalizedDim : defaultDim;
}

int MaterialParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                  DWORD flags) {
    return PaintTarget(hdc, rcTrack, rcPaint, zoom, scroll, flags, "Material: NONE", dim);
}

IOResult MaterialParameter::Save(AppSave *s) {
    // The body has the same form as that of a map value, so the chunk id alone tells the two
    // apart.
    return SaveOn(s, 0x2019, on);
}
IOResult MaterialParameter::Load(AppLoad *l) {
    return LoadOn(l, 0x2019, on);
}
IOResult MaterialParameter::Save(ISave *s) {
    return SaveOn(s, 0x2019, on);
}
IOResult MaterialParameter::Load(ILoad *l) {
    return LoadOn(l, 0x2019, on);
}

// ---- ColorTexmapParameter

int ColorTexmapParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_INT:
        case PARAM_BOOL:
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
        case PARAM_TEXMAP:
        case PARAM_COLORTEXMAP:
            break;
        default:
            return 0;
    }
    // The stored colour is refreshed whichever type was asked for, so reading just the switch
    // updates r, g and b too.
    if (Control *c = ColorController()) {
        Point3 p;
        c->GetValue(t, &p, valid, CTRL_ABSOLUTE);
        r = p.x, g = p.y, b = p.z;
    }
    EvaluateOn(t, valid);
    switch (type) {
        case PARAM_FLOAT:
            // The largest component stands for the colour: 0.2, 0.7, 0.5 fails r > g, passes g > b
            // and gives 0.7.
            PutFloat(v, 0, r > g ? (r > b ? r : b) : (g > b ? g : b));
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(v, 0, on);
            return 1;
        case PARAM_TEXMAP:
            GiveMapAndOn(static_cast<TexmapParameter *>(v), t);
            return 1;
        case PARAM_COLORTEXMAP: {
            auto *to = static_cast<ColorTexmapParameter *>(v);
            to->r = r, to->g = g, to->b = b;
            to->CopyReference(0, refs[0]);
            to->CopyReference(1, refs[1]);
            to->CopyReference(2, refs[2]);
            to->on = on;
            return 1;
        }
        default:
            // PARAM_ACOLOR, PARAM_POINT3 and PARAM_COLOR end here: three floats are written and a
            // fourth in the caller's buffer is left alone.
            PutFloat(v, 0, r), PutFloat(v, 1, g), PutFloat(v, 2, b);
            return 1;
    }
}

int ColorTexmapParameter::SetValue(int type, TimeValue t, void *v) {
    bool color = false;
    switch (type) {
        case PARAM_FLOAT:
            r = g = b = FloatAt(v, 0);
            color = true;
            break;
        case PARAM_INT:
        case PARAM_BOOL:
            SetOn(IntAt(v, 0));
            AnimateOn(t);
            return 1;
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
            r = FloatAt(v, 0), g = FloatAt(v, 1), b = FloatAt(v, 2);
            color = true;
            break;
        case PARAM_TEXMAP:
            TakeMapAndOn(static_cast<TexmapParameter *>(v), t);
            AnnounceTarget();
            return 1;
        case PARAM_COLORTEXMAP: {
            auto *from = static_cast<ColorTexmapParameter *>(v);
            // Colour and switch are read before any reference is replaced, so they stay right even
            // if v is this object.
            float c[3] = {from->r, from->g, from->b};
            int32_t o = from->on;
            CopyReference(0, from->refs[0]);
            CopyReference(1, from->refs[1]);
            CopyReference(2, from->refs[2]);
            r = c[0], g = c[1], b = c[2], on = o;
            AnnounceTarget();
            return 1;
        }
        default:
            return 0;
    }
    // Only colour writes get here, as switch writes and copies have returned. Unlike the switch, a
    // colour is kept and keyed without a map too.
    if (color && Animating()) {
        Point3 p(r, g, b);
        if (!ColorController()) {
            Control *c = NewDefaultColorController();
            if (!c)
                return 1;
            ReplaceReference(colorRef, c, TRUE);
            c->SetValue(0, &p, TRUE, CTRL_ABSOLUTE);
            NotifyDependents(FOREVER, 0, REFMSG_ITEM_CHANGED, NOTIFY_ALL, TRUE);
        }
        ColorController()->SetValue(t, &p, TRUE, CTRL_ABSOLUTE);
    }
    return 1;
}

void ColorTexmapParameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    r = Scaled(r, origin, scale, dim), g = Scaled(g, origin, scale, dim), b = Scaled(b, origin, scale, dim);
}

Parameter *ColorTexmapParameter::Clone() {
    auto *p = new (std::nothrow) ColorTexmapParameter();
    if (!p)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        p->CopyReference(i, refs[i]);
    // Stored directly and not through SetOn, so the copy gets exactly the switch held here.
    p->r = r, p->g = g, p->b = b, p->on = on;
    return p;
}

Control *ColorTexmapParameter::CreateController() {
    return NewDefaultColorController();
}

std::string ColorTexmapParameter::SubAnimName(int i) {
    switch (i) {
        case 0:
            return TargetName("Map: ");
        case 1:
            return "Color";
        case 2:
            return "Use Texture-Map";
        default:
            return "";
    }
}

ParamDimension *ColorTexmapParameter::GetParamDimension(int i) {
    // The places are map, colour, switch, so the switch is at 2 here and not at 1 as in the other
    // two classes.
    return i == 1 ? stdColorDim : (i == 2 ? stdNormalizedDim : defaultDim);
}

int ColorTexmapParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                     DWORD flags) {
    // The map takes over the track only while it is switched on; otherwise the colour that is in
    // effect is shown.
    if (on && Target())
        return Target()->PaintTrack(dim, hdc, rcTrack, rcPaint, zoom, scroll, flags);
    int right = PaintSwatch(hdc, rcTrack, scroll, r, g, b);
    char text[64];
    // A component of 0.5 shows as 127, the fraction of 127.5 being dropped. Three ints of at most
    // 11 characters and 13 characters of fixed text fit the buffer.
    std::snprintf(text, sizeof(text), "R: %d, G: %d, B: %d", TruncateToInt(r * 255.0f), TruncateToInt(g * 255.0f),
                  TruncateToInt(b * 255.0f));
    PaintText(hdc, rcTrack, right + 4, text);
    return 1;
}

template <class S>
IOResult ColorTexmapParameter::SaveValue(S *s) {
    // The order r, g, b, on is what LoadValue reads back, so both must change together. The first
    // failed Put ends the chunk.
    return valuechunks::SaveChunk(s, 0x2017, [&](S *s) { return Put(s, r) && Put(s, g) && Put(s, b) && Put(s, on); });
}

template <class L>
IOResult ColorTexmapParameter::LoadValue(L *l) {
    // The colour and switch change only once the whole level was read.
    float c[3] = {r, g, b};
    int32_t o = on;
    IOResult res = valuechunks::LoadChunks(l, 0x2017, [&](L *l) {
        // Read into locals first, so a chunk that ends early leaves c and o without a mix of old
        // and new.
        float rgb[3];
        int32_t sw = 0;
        if (!(Get(l, rgb[0]) && Get(l, rgb[1]) && Get(l, rgb[2]) && Get(l, sw)))
            return false;
        c[0] = rgb[0], c[1] = rgb[1], c[2] = rgb[2], o = sw;
        return true;
    });
    if (res == IO_OK)
        r = c[0], g = c[1], b = c[2], on = o;
    return res;
}

IOResult ColorTexmapParameter::Save(AppSave *s) {
    return SaveValue(s);
}
IOResult ColorTexmapParameter::Load(AppLoad *l) {
    return LoadValue(l);
}
IOResult ColorTexmapParameter::Save(ISave *s) {
    return SaveValue(s);
}
IOResult ColorTexmapParameter::Load(ILoad *l) {
    return LoadValue(l);
}
