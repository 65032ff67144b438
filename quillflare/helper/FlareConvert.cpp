/*
 * Replaces the object of each scene node that refers to one given helper with a newly created
 * object, and translates the helper's look block into the block of the new one. Radii and
 * luminosities, stored in the source as separate start and end values, become one maximum plus
 * alpha ramps holding fractions of it. ConvertToNimbrel asks the user, walks the nodes and calls
 * WriteNimbrelLook for each. Some of the writes there read back what the target holds at that
 * moment, so their order matters.
 */
#include "quillflare/helper/FlareConvert.h"

#include <windows.h>

#include <algorithm>

#include "host/inode.h"
#include "host/interface.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/helper/FlareRollups.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ScanTree.h"

namespace {

float Quotient(float a, float b) {
    // The divisor is 0 when the largest radius or luminosity is 0; the ramp then holds 0 instead
    // of the result of a division by zero.
    return b == 0.0f ? 0.0f : a / b;
}

// Writes the target's parameters in their fixed order, reading the source at time 0.
class LookWriter {
public:
    LookWriter(ParameterBlock *s, ParameterBlock *t) : src(s), dst(t) {}

    void Int(int pid, int v) { dst->SetValue(pid, 0, 0, v); }
    void Float(int pid, float v) { dst->SetValue(pid, 0, 0, v); }
    void SourceInt(int pid) { Int(pid, src->GetInt(pid, 0)); }
    void SourceFloat(int pid) { Float(pid, src->GetFloat(pid, 0)); }
    void SourceGradient(int pid) {
        AColorGradient g;
        Interval valid = FOREVER;
        // If the read fails, the target keeps the gradient it already has.
        if (src->GetValue(pid, 0, &g, valid))
            dst->SetValue(pid, 0, &g);
    }
    void Scale(int pid, float f) { dst->ScaleParameter(pid, 0.0f, f, 0); }
    // The target's gradient pid with its alpha keys replaced by a0 at 0 and a1 at 1.
    void AlphaRamp(int pid, float a0, float a1) {
        AColorGradient g;
        Interval valid = FOREVER;
        if (!dst->GetValue(pid, 0, &g, valid))
            return;
        g.DeleteAlphaKeys();
        g.SetAlpha(0.0f, a0);
        g.SetAlpha(1.0f, a1);
        dst->SetValue(pid, 0, &g);
    }

    ParameterBlock *src, *dst;
};

}  // namespace

void WriteNimbrelLook(ParameterBlock *source, ParameterBlock *target) {
    if (!source || !target)
        return;
    LookWriter w(source, target);
    // The 0 suffix marks the start values; a, d and r mark the end values over age, distance and
    // radial. An effect that is switched off takes the start value as its end, so its ramp comes
    // out flat and it cannot raise the maximum.
    float r0 = source->GetFloat(PID_PARTICLE_RADIUS, 0), l0 = source->GetFloat(PID_PARTICLE_LUMINOUS, 0);
    int age = source->GetInt(PID_USE_AGE, 0), dist = source->GetInt(PID_USE_DISTANCE, 0),
        radial = source->GetInt(PID_USE_RADIAL, 0);
    float ra = age ? source->GetFloat(PID_LIFE_END_RADIUS, 0) : r0;
    float la = age ? source->GetFloat(PID_LIFE_END_PARTICLE_LUMINOUS, 0) : l0;
    float rd = dist ? source->GetFloat(PID_DISTANCE_END_RADIUS, 0) : r0;
    float ld = dist ? source->GetFloat(PID_DISTANCE_END_LUMINOUS, 0) : l0;
    float rr = radial ? source->GetFloat(PID_RADIAL_END_RADIUS, 0) : r0;
    float lr = radial ? source->GetFloat(PID_RADIAL_END_LUMINOUS, 0) : l0;
    // With r0 = 2, ra = 6 and the other two effects off, m is 6 and the age ramp for the radius
    // runs from 2/6 = 0.33 to 1. A ramp value times m gives back the source radius; n does the
    // same for luminosity.
    float m = std::max({r0, ra, rd, rr}), n = std::max({l0, la, ld, lr});

    w.SourceInt(PID_USE_NIMBREL);
    w.SourceGradient(PID_PARTICLE_GRADIENT);
    w.SourceInt(PID_RENDER_MODE);
    w.SourceFloat(PID_DENSITY);
    w.SourceInt(PID_USE_EMITTER_PLANE);
    w.SourceInt(PID_RADIAL_DIRECTION);
    w.SourceGradient(PID_COLOR_MIX_GRADIENT);
    w.SourceGradient(PID_LIFE_GRADIENT);
    w.SourceGradient(PID_DISTANCE_COLORMIX);
    w.SourceGradient(PID_DISTANCE_GRADIENT);
    w.SourceGradient(PID_RADIAL_COLORMIX);
    // The source's 11 is a gradient, which has no int: the target's 11 gets
    // the emitter direction, the int read just before it.
    w.Int(11, source->GetInt(PID_RADIAL_DIRECTION, 0));
    w.Scale(14, 2.0f);
    w.Float(69, 1.0f);
    w.Float(31, n * 100.0f);
    w.Int(87, 0);
    w.Float(88, 0.0f);
    w.Float(89, 1.0f);
    w.Float(89, 1.0f);
    w.Int(66, 0);
    w.Int(6, age);
    w.Int(9, dist);
    w.Int(36, radial);
    w.Int(94, 0);
    w.Float(3, m);
    w.Int(98, 0);
    target->SetValue(101, 0, 0, Point3(0.0f, 0.0f, 0.0f));
    target->SetValue(102, 0, 0, Point3(1.0f, 1.0f, 1.0f));
    w.SourceInt(PID_USE_LIGHT);
    w.Int(49, 0);
    w.SourceFloat(PID_SELF_ILLUMINATION);
    w.SourceFloat(PID_ILLUMINATION_TRANS);
    w.SourceInt(PID_RECEIVE_SHADOWS);
    w.SourceInt(PID_SHADOW_COLOR_FILTER);
    w.SourceFloat(PID_SHADOW_BRIGHTNESS);
    w.SourceInt(PID_CAST_SHADOWS);
    w.SourceInt(PID_USE_DARKEN);
    w.SourceFloat(PID_DARKEN_FACTOR);
    w.SourceFloat(PID_DARKEN_BRIGHTNESS);
    w.Int(79, 0);
    target->SetValue(78, 0, 0, Color(0.0f, 0.0f, 0.0f));
    w.Int(92, 0);
    w.Int(93, 0);
    w.Scale(44, 100.0f);
    w.Scale(51, 3.0f);
    w.Scale(52, 100.0f);
    w.SourceInt(PID_USE_TUMULT);
    w.SourceInt(PID_FRACTAL_TYPE);
    w.SourceFloat(PID_SCALE);
    w.SourceFloat(PID_PEAK_BLEND);
    w.SourceFloat(PID_DETAIL);
    w.SourceFloat(PID_PHASE);
    w.SourceInt(PID_POSITION_STATIC);
    w.Float(106, 0.7f);
    w.Int(19, 1);
    {
        // Builds gradient 18 from the target's gradient 5 as it stands now: one alpha key of 1,
        // colours flipped. A write to 5 placed after this block would not reach 18.
        AColorGradient g;
        Interval valid = FOREVER;
        if (target->GetValue(5, 0, &g, valid)) {
            g.DeleteAlphaKeys();
            g.SetAlpha(0.0f, 1.0f);
            g.FlipColorGradient();
            target->SetValue(18, 0, &g);
        }
    }
    w.Int(72, 0);
    w.Float(73, 0.5f);
    w.Float(74, 0.5f);
    w.Float(75, 1.0f);
    w.Float(76, 0.0f);
    w.Float(90, 0.0f);
    // Starts from the value the target holds now and multiplies it by a tenth of the largest
    // radius: with m = 5, a value of 4 becomes 2.
    w.Float(20, target->GetFloat(20, 0) * m * 0.1f);
    w.Int(107, 0);
    w.Int(108, 1);
    w.Int(109, 0);
    w.Int(113, 0);
    // The ramps come in pairs, radius over m and then luminosity over n, for age, distance and
    // radial in turn. They change only the alpha keys of gradients already in the target; a
    // gradient copied after its ramp would bring the source's alpha keys back.
    w.AlphaRamp(7, Quotient(r0, m), Quotient(ra, m));
    w.AlphaRamp(28, Quotient(l0, n), Quotient(la, n));
    w.AlphaRamp(56, Quotient(r0, m), Quotient(rd, m));
    w.AlphaRamp(57, Quotient(l0, n), Quotient(ld, n));
    w.AlphaRamp(58, Quotient(r0, m), Quotient(rr, m));
    w.AlphaRamp(59, Quotient(l0, n), Quotient(lr, n));
}

void ConvertToNimbrel(FlareObject *helper) {
    if (!helper)
        return;
    // Every answer but Yes returns before anything in the scene has changed.
    if (MessageBoxA(
            nullptr,
            "This function converts all Instances\nof this Object to Nimbrel V1.6 !\n\nDo you want to continue ?",
            "Request", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    Interface *ip = GetFlareRollupInterface();
    if (!ip)
        ip = GetCOREInterface();
    ScanTree scan;
    // The scan finds the nodes of all helpers of this class; the pointer test in the loop keeps
    // only those that share this one.
    scan.ScanByClassID(ip->GetRootNode(), FLAREOBJECT_CLASS_ID);
    int converted = 0;
    bool complete = true;
    for (int i = 0; i < scan.Count(); ++i) {
        INode *node = scan[i];
        if (!node || node->GetObjectRef() != helper)
            continue;
        auto *target = static_cast<Object *>(CreateInstance(HELPER_CLASS_ID, NIMBREL_HELPER_CLASS_ID));
        // Nodes converted before a failure stay converted. Clearing complete keeps the old helper
        // from being deleted, since later nodes may still use it.
        if (!target) {
            MessageBoxA(nullptr, "Can't create Nimbrel V1.6 Object !", "Error", MB_OK | MB_ICONEXCLAMATION);
            complete = false;
            break;
        }
        INode *parent = node->GetParentNode();
        // For a node directly under the scene root, reference 1 is left alone.
        if (parent && !parent->IsRootNode())
            target->ReplaceReference(1, parent, TRUE);
        ReferenceTarget *look = target->GetReference(0);
        // The class test guards the cast: if reference 0 is anything but a parameter block, the
        // new object keeps its own values.
        if (look && look->ClassID() == PARAMETERBLOCK_CLASS_ID)
            WriteNimbrelLook(helper->GetLookBlock(), static_cast<ParameterBlock *>(look));
        // Moving a node off the helper can drop its last reference, and the DeleteThis that
        // follows would free it while the loop still reads it. The flag turns DeleteThis into a
        // no-op.
        helper->SetKeepAlive(1);
        node->SetObjectRef(target);
        ip->SelectNode(node, 1);
        ++converted;
    }
    // DeleteWhenReleased clears the keep-alive flag itself. With nothing converted, or after an
    // early stop, only the flag is cleared and the helper stays.
    if (complete && converted > 0)
        helper->DeleteWhenReleased();
    else
        helper->SetKeepAlive(0);
}
