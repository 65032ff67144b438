// Which controls of the rollup pages may be edited: each handler's
// UpdateControls reads the parameter that changed and switches the items
// that depend on it on or off. Parameters are read at the map's time through
// its parameter array; integer, bool and map parameters as integers (a map
// counts when it is assigned and on).
#include <windows.h>

#include <initializer_list>

#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/core/ParamBlock2.h"

namespace {

// A rule's view of one map: nothing works without a map or an array.
struct Rules {
    // A null map leaves array null as well, so the one test in the bool operator covers both
    // pointers. Int and Float use them unchecked and may run only after that test.
    explicit Rules(ParamMap *map) : map(map), array(map ? map->getIPBlock() : nullptr) {}
    explicit operator bool() const { return array != nullptr; }
    // v starts at 0, so a read that stores nothing counts as off, or as choice 0.
    int Int(int pid) {
        int v = 0;
        Interval valid = FOREVER;
        array->GetValue(pid, map->getTime(), v, valid);
        return v;
    }
    float Float(int pid) {
        float v = 0.0f;
        Interval valid = FOREVER;
        array->GetValue(pid, map->getTime(), v, valid);
        return v;
    }
    void On(std::initializer_list<int> pids) {
        for (int pid : pids)
            map->activate(pid, TRUE);
    }
    void Off(std::initializer_list<int> pids) {
        for (int pid : pids)
            map->activate(pid, FALSE);
    }
    // pid's switch: active when on, inactive when off.
    void Follow(bool on, std::initializer_list<int> pids) { on ? On(pids) : Off(pids); }
    ParamMap *map;
    IParamArray *array;
};

}  // namespace

// Acts only on parameters that other controls of this page depend on; any other pid leaves the
// page as it is.
void MainRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (!r)
        return;
    switch (pid) {
        case PID_BIRTH_TYPE:
            // One of the three amounts stays active: with BIRTH_COUNT, PID_COUNT goes on while
            // PID_RATE and PID_SHOT go off. A value outside the three changes nothing.
            switch (r.Int(pid)) {
                case BIRTH_RATE:
                    r.On({PID_RATE}), r.Off({PID_COUNT, PID_SHOT});
                    break;
                case BIRTH_COUNT:
                    r.On({PID_COUNT}), r.Off({PID_RATE, PID_SHOT});
                    break;
                case BIRTH_SHOT:
                    r.On({PID_SHOT}), r.Off({PID_COUNT, PID_RATE});
                    break;
                default:
                    break;
            }
            break;
        case PID_LIFE_MASK:
            // The gradient only matters with a mask, so a mask that reads as 0 turns it off.
            r.Follow(r.Int(pid) != 0, {PID_LIFE_MASK_GRADIENT});
            break;
        case PID_SPEED_MASK:
            r.Follow(r.Int(pid) != 0, {PID_SPEED_MASK_GRADIENT});
            break;
        case PID_SIZE_DEPENDENCE_ON:
            r.Follow(r.Int(pid) != 0, {PID_SIZE_DEPENDENCE});
            break;
        default:
            break;
    }
}

// Some cases call UpdateControls again for a dependent switch. The inner call tests whether that
// switch is active, so the outer case must set its state first.
void EmitterRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (!r)
        return;
    switch (pid) {
        case PID_USE_COLOR:
            // With neither material nor lights in use this switch is inactive, and a redisplay of
            // it must not wake the colour fields.
            if (map->isActive(PID_USE_COLOR))
                r.Follow(r.Int(pid) != 0, {PID_COLOR, PID_RGB_VARIATION});
            break;
        case PID_USE_MATERIAL:
        case PID_USE_LIGHTS: {
            // Both switches are read whichever one changed, because the colour group depends on
            // the two together. Material 0 with lights 1 still turns on PID_USE_COLOR and
            // PID_THRESHOLD, while PID_EMITTER_MAP goes off, as it follows the material alone.
            int material = r.Int(PID_USE_MATERIAL), lights = r.Int(PID_USE_LIGHTS);
            r.Follow(material != 0, {PID_EMITTER_MAP});
            // This control is switched through its window instead of a parameter id, and there may
            // be no window.
            if (window)
                EnableWindow(GetDlgItem(window, IDC_EMITTER_MATERIAL), material != 0);
            if (!material && !lights) {
                // The colour fields are turned off directly, since the PID_USE_COLOR case does
                // nothing once its switch is inactive.
                r.Off({PID_USE_COLOR, PID_COLOR, PID_RGB_VARIATION, PID_THRESHOLD});
            } else {
                // PID_USE_COLOR has to be active before the nested call, which would otherwise
                // skip the colour fields.
                r.On({PID_USE_COLOR, PID_THRESHOLD});
                UpdateControls(PID_USE_COLOR);
            }
            break;
        }
        case PID_EMIT_DIRECTION:
            if (r.Int(pid) == DIRECTION_MASK) {
                // The mask goes on first for the same reason; the nested call then lets the
                // intensity follow whether the mask counts.
                r.On({PID_DIRECTION_MASK});
                UpdateControls(PID_DIRECTION_MASK);
            } else {
                r.Off({PID_DIR_MASK_INTENSITY, PID_DIRECTION_MASK});
            }
            break;
        case PID_EMITTER_MAP:
            ShowMaterial();
            break;
        case PID_DIRECTION_MASK:
            // Only while the mask itself may be used ("Emit Direction" "MASK"):
            // a redisplay of the mask must not free its intensity.
            if (map->isActive(PID_DIRECTION_MASK))
                r.Follow(r.Int(pid) != 0, {PID_DIR_MASK_INTENSITY});
            break;
        default:
            break;
    }
}

void EmitterDistanceRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (r && pid == PID_DISTANCE_MASK)
        r.Follow(r.Int(pid) != 0, {PID_DISTANCE_MASK_GRADIENT});
}

void SizeRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (r && pid == PID_SIZE_MASK)
        r.Follow(r.Int(pid) != 0, {PID_SIZE_MASK_GRADIENT});
}

void FragmentationRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (!r)
        return;
    if (pid == PID_FRAGMENT_TYPE) {
        // Type 0 uses neither field and type 1 uses both; another value leaves them as they stand.
        int v = r.Int(pid);
        if (v == 0)
            r.Off({PID_SMOOTHING_ANGLE, PID_FRAGMENT_MAX_SIZE});
        else if (v == 1)
            r.On({PID_SMOOTHING_ANGLE, PID_FRAGMENT_MAX_SIZE});
    } else if (pid == PID_REST_MESH_TYPE) {
        // Type 0 has no use for thickness or material ids, while 1 and 2 share all four fields.
        int v = r.Int(pid);
        if (v == 0)
            r.Off({PID_REST_THICKNESS, PID_REST_OUTSIDE_MAT_ID, PID_REST_EDGE_MAT_ID, PID_REST_BACKSIDE_MAT_ID});
        else if (v == 1 || v == 2)
            r.On({PID_REST_THICKNESS, PID_REST_OUTSIDE_MAT_ID, PID_REST_EDGE_MAT_ID, PID_REST_BACKSIDE_MAT_ID});
    }
}

void RotationRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (!r)
        return;
    if (pid == PID_ALIGNMENT_TYPE) {
        // The numbers are those of AlignmentType, from ALIGN_NONE at 0 to ALIGN_USER at 7.
        int v = r.Int(pid);
        if (v == 0) {
            r.Off({PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT});
        } else if (v >= 1 && v <= 5) {
            // Choices 1 to 5 supply the direction themselves: for 4, the face normal, the axis,
            // variation and inversion can be edited but the vector cannot.
            r.On({PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_INVERT_ALIGNMENT});
            r.Off({PID_ALIGNMENT_VECTOR});
        } else if (v == 6) {
            // A random direction leaves only the particle axis to choose.
            r.On({PID_ALIGN_PARTICLE_AXIS});
            r.Off({PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT});
        } else if (v == 7) {
            r.On({PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT});
        }
    } else if (pid == PID_SPIN_AXIS_TYPE) {
        // The numbers are those of SpinAxisType. Each of the four cases sets all six dependent
        // fields, so the result does not depend on the choice shown before.
        switch (r.Int(pid)) {
            case 0:
                r.Off({PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT,
                       PID_ROTATION_VECTOR, PID_VECTOR_VARIATION});
                break;
            case 1:
                r.On({PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT});
                r.Off({PID_ROTATION_VECTOR, PID_VECTOR_VARIATION});
                break;
            case 2:
                // Roll takes the vector without a variation; the user defined axis below takes
                // both.
                r.On({PID_ROTATION_VECTOR});
                r.Off({PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT,
                       PID_VECTOR_VARIATION});
                break;
            case 3:
                r.On({PID_ROTATION_VECTOR, PID_VECTOR_VARIATION});
                r.Off({PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT});
                break;
            default:
                break;
        }
    }
}

void TypeMappingRollupDlg::UpdateControls(int pid) {
    Rules r(map);
    if (!r)
        return;
    switch (pid) {
        case PID_PARTICLE_TYPES:
            // Each type switches its own group on and the groups of the other types off, then
            // leaves the finer choices to nested calls.
            switch (r.Int(pid)) {
                case PARTICLES_STANDARD:
                    r.On({PID_STANDARD_PARTICLES});
                    r.Off({PID_TENSION, PID_TENSION_VARIATION, PID_COARSENESS_RENDER, PID_COARSENESS_VIEW,
                           PID_AUTO_COARSENESS});
                    EnableInstanceControls(FALSE);
                    r.Off({PID_FRAME_OFFSET, PID_ANIM_OFFSET_KEYING, PID_USE_SUBTREE, PID_NORMALIZE_SIZE,
                           PID_INSTANCE_MASK, PID_INSTANCE_VARIATION, PID_INSTANCE_MASK_GRADIENT});
                    // The nested case turns PID_MAP_TYPE on itself and then frees the field its
                    // choice needs.
                    UpdateControls(PID_MAP_TYPE);
                    break;
                case PARTICLES_META:
                    r.Off({PID_STANDARD_PARTICLES});
                    r.On({PID_TENSION, PID_TENSION_VARIATION});
                    UpdateControls(PID_AUTO_COARSENESS);
                    EnableInstanceControls(FALSE);
                    // The mapping fields go off here and not through the PID_MAP_TYPE case, which
                    // would turn its own control on.
                    r.Off({PID_FRAME_OFFSET, PID_ANIM_OFFSET_KEYING, PID_USE_SUBTREE, PID_NORMALIZE_SIZE,
                           PID_INSTANCE_MASK, PID_INSTANCE_VARIATION, PID_INSTANCE_MASK_GRADIENT, PID_MAP_TYPE,
                           PID_MAP_TIME, PID_MAP_DISTANCE});
                    break;
                case PARTICLES_INSTANCED:
                    r.Off({PID_STANDARD_PARTICLES, PID_TENSION, PID_TENSION_VARIATION, PID_COARSENESS_RENDER,
                           PID_COARSENESS_VIEW, PID_AUTO_COARSENESS});
                    EnableInstanceControls(TRUE);
                    // PID_INSTANCE_MASK must be on before the nested call, which ignores an
                    // inactive mask.
                    r.On({PID_FRAME_OFFSET, PID_ANIM_OFFSET_KEYING, PID_USE_SUBTREE, PID_NORMALIZE_SIZE,
                          PID_INSTANCE_MASK});
                    UpdateControls(PID_INSTANCE_MASK);
                    UpdateControls(PID_MATERIAL_SOURCE);
                    break;
                case PARTICLES_FRAGMENT:
                    r.Off({PID_STANDARD_PARTICLES, PID_TENSION, PID_TENSION_VARIATION, PID_COARSENESS_RENDER,
                           PID_COARSENESS_VIEW, PID_AUTO_COARSENESS});
                    EnableInstanceControls(FALSE);
                    r.Off({PID_FRAME_OFFSET, PID_ANIM_OFFSET_KEYING, PID_USE_SUBTREE, PID_NORMALIZE_SIZE,
                           PID_INSTANCE_MASK, PID_INSTANCE_VARIATION, PID_INSTANCE_MASK_GRADIENT});
                    // Whether mapping can be edited depends on the material source, so that case
                    // decides it for fragments as it does for instances.
                    UpdateControls(PID_MATERIAL_SOURCE);
                    break;
                default:
                    break;
            }
            break;
        case PID_AUTO_COARSENESS:
            r.On({PID_AUTO_COARSENESS});
            if (r.Int(pid) != 0) {
                r.Off({PID_COARSENESS_RENDER, PID_COARSENESS_VIEW});
                // Both values are derived from the size at the map's time, a sixth for rendering
                // and a third for the view: size 12 gives about 2 and 4. They are written into the
                // parameter array, so turning the switch off later starts from them.
                float size = r.Float(PID_SIZE);
                r.array->SetValue(PID_COARSENESS_RENDER, map->getTime(), size * 0.16666667f);
                r.array->SetValue(PID_COARSENESS_VIEW, map->getTime(), size * 0.33333334f);
            } else {
                r.On({PID_COARSENESS_RENDER, PID_COARSENESS_VIEW});
            }
            break;
        case PID_MAP_TYPE:
            // Another particle type or an instanced material may have turned this control off, so
            // it is turned on again here.
            r.On({PID_MAP_TYPE});
            switch (r.Int(pid)) {
                case MAP_TIME:
                    r.On({PID_MAP_TIME}), r.Off({PID_MAP_DISTANCE});
                    break;
                case MAP_DISTANCE:
                    r.Off({PID_MAP_TIME}), r.On({PID_MAP_DISTANCE});
                    break;
                case MAP_OVER_LIFE:
                    r.Off({PID_MAP_TIME, PID_MAP_DISTANCE});
                    break;
                default:
                    break;
            }
            break;
        case PID_MATERIAL_SOURCE: {
            int v = r.Int(pid);
            // An instanced material closes mapping as a whole; with other sources the PID_MAP_TYPE
            // case opens it again.
            if (v == MATERIAL_INSTANCED || v == MATERIAL_FRAGMENT_INSTANCED)
                r.Off({PID_MAP_TIME, PID_MAP_DISTANCE, PID_MAP_TYPE});
            else
                UpdateControls(PID_MAP_TYPE);
            break;
        }
        case PID_INSTANCE_MASK:
            // The mask is inactive for the other particle types, and a redisplay of it must not
            // free its variation.
            if (map->isActive(PID_INSTANCE_MASK)) {
                Texmap *mask = nullptr;
                Interval valid = FOREVER;
                // The map is read as a pointer from the block itself. With an array of another
                // class mask stays null, and the variation goes off.
                if (auto *block = dynamic_cast<ParameterBlock *>(r.array))
                    block->GetValue(PID_INSTANCE_MASK, map->getTime(), &mask, valid);
                r.Follow(mask != nullptr, {PID_INSTANCE_VARIATION});
                r.On({PID_INSTANCE_MASK_GRADIENT});
            }
            break;
        default:
            break;
    }
}
