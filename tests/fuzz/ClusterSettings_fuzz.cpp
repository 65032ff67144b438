// ".nbl" settings files of a cluster helper: looks of the current version
// with values in the nested groups, keys, a map and gradients, and one of an
// older version, which the load completes with defaults.
#include "SettingsFuzz.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/stdmaps.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/helper/FlareSettings.h"
#include "vantor/core/Gradient.h"

namespace {

FlareObject *NewHelper() {
    return static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID));
}

// Values of the top level and of the nested groups, an animated one, a map
// and changed gradients.
void FillLook(ParameterBlock *look, int variant) {
    look->SetValue(PID_PARTICLE_RADIUS, 0, 31.0f + float(variant));
    look->SetValue(PID_FRACTAL_TYPE, 0, 2 - variant);
    look->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    look->SetValue(PID_DENSITY, 0, 0.25f + 0.5f * float(variant));
    look->GetAColorGradient(PID_PARTICLE_GRADIENT)->SetColor(0.25f, Color(0.0f, 1.0f, 0.0f));
    look->GetAColorGradient(PID_TUMULT_COLOR)->SetAlpha(0.6f, 0.1f * float(variant + 1));
    auto *solid = new SolidColorMap;
    look->SetValue(PID_COLOR_MAP, 0, static_cast<Texmap *>(solid));
    AnimateOn();
    look->SetValue(PID_PHASE, 0, 0.0f);
    look->SetValue(PID_PHASE, 4800, 2.0f + float(variant));
    AnimateOff();
}

const SettingsKind kCluster = {
    "nbl",
    [] {
        FlareObject *h = NewHelper();
        h->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 5.0f);
        return static_cast<ReferenceTarget *>(h);
    },
    [](ReferenceTarget *o) { return static_cast<FlareObject *>(o)->GetLookBlock(); },
    [](ReferenceTarget *o, const char *path) { return SaveFlareSettings(static_cast<FlareObject *>(o), path); },
    [](ReferenceTarget *o, const char *path) { return LoadFlareSettings(static_cast<FlareObject *>(o), path); },
};

std::vector<Bytes> ClusterSettingsSeeds() {
    RegisterFuzzClasses();
    std::vector<Bytes> seeds;
    for (int variant = 0; variant < 2; ++variant) {
        FlareObject *h = NewHelper();
        FillLook(h->GetLookBlock(), variant);
        seeds.push_back(SavedSettings(kCluster, h));
        h->DeleteMe();
    }
    // A look of an older version, which the load completes with defaults.
    ParameterBlock *old = CreateParameterBlock(0, GetFlareGroupTable(), 17);
    old->SetValue(PID_PARTICLE_RADIUS, 0, 12.0f);
    seeds.push_back(SettingsGraphFile(old, FLARE_SETTINGS_FILE_TYPE));
    old->DeleteMe();
    return seeds;
}

}  // namespace

FUZZ_READER(ClusterSettings, 300, ClusterSettingsSeeds, [](const Bytes &in) { return SettingsAttempt(kCluster, in); });
