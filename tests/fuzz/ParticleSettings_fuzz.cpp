// ".qsa" settings files of a particle system: blocks of the current layout
// with values, keys, maps and gradients, and one of an early layout, which the
// load converts.
#include "FuzzRun.h"
#include "Mutator.h"
#include "SettingsFuzz.h"
#include "host/lefields.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/patternmaps.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/object/QuillstormsSettings.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"

namespace {

QuillstormsObject *NewParticles() {
    return static_cast<QuillstormsObject *>(CreateInstance(GEOMOBJECT_CLASS_ID, GetQuillstormsDesc()->ClassID()));
}

// Values, an animated one, maps in two masks and changed gradients.
void FillParticles(ParameterBlock *b, int variant) {
    float f = 1.0f + float(variant);
    b->SetValue(PID_COUNT, 0, 1234 + variant);
    b->SetValue(PID_SIZE, 0, 2.5f * f);
    b->SetValue(PID_MANUAL_UPDATE, 0, 1);
    b->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, 5 - variant);
    b->GetAColorGradient(PID_LIFE_MASK_GRADIENT)->SetAlpha(0.4f, 0.75f);
    b->GetAColorGradient(PID_SIZE_MASK_GRADIENT)->SetColor(0.3f * f, Color(0.0f, 1.0f, 0.5f));
    auto *checker = new Checker;
    checker->color1 = Color(1.0f, 0.0f, 0.0f);
    b->SetValue(PID_LIFE_MASK, 0, static_cast<Texmap *>(checker));
    if (variant) {
        auto *noise = new NoiseMap;
        noise->size = 12.5f;
        b->SetValue(PID_SIZE_MASK, 0, static_cast<Texmap *>(noise));
    }
    AnimateOn();
    b->SetValue(PID_SPEED, 0, 1.0f * f);
    b->SetValue(PID_SPEED, 4800, 5.0f);
    AnimateOff();
}

const SettingsKind kParticles = {
    "qsa",
    [] {
        QuillstormsObject *o = NewParticles();
        o->GetBlock()->SetValue(PID_COUNT, 0, 77);
        return static_cast<ReferenceTarget *>(o);
    },
    [](ReferenceTarget *o) { return static_cast<QuillstormsObject *>(o)->GetBlock(); },
    [](ReferenceTarget *o, const char *path) {
        return SaveQuillstormsSettings(static_cast<QuillstormsObject *>(o), path);
    },
    [](ReferenceTarget *o, const char *path) {
        return LoadQuillstormsSettings(static_cast<QuillstormsObject *>(o), path);
    },
};

std::vector<Bytes> ParticleSettingsSeeds() {
    RegisterFuzzClasses();
    std::vector<Bytes> seeds;
    for (int variant = 0; variant < 2; ++variant) {
        QuillstormsObject *o = NewParticles();
        FillParticles(o->GetBlock(), variant);
        seeds.push_back(SavedSettings(kParticles, o));
        o->DeleteMe();
    }
    // A block of an early layout, which the load converts.
    ParameterDesc early[] = {ParameterDesc(PARAM_INT, PID_COUNT, 0, "Count", 1, 32767),
                             ParameterDesc(PARAM_FLOAT, PID_SPEED, 1, "Speed", ftoi(-1e30f), ftoi(1e30f)),
                             ParameterDesc(PARAM_TEXMAP, PID_LIFE_MASK, 0, "Life Mask", 0, 0),
                             ParameterDesc(-1, 0, 0, nullptr, 0, 0)};
    ParameterBlock *old = CreateParameterBlock(0, early, 30);
    old->SetValue(PID_COUNT, 0, 321);
    old->SetValue(PID_SPEED, 0, 7.0f);
    old->SetValue(PID_LIFE_MASK, 0, static_cast<Texmap *>(new Checker));
    seeds.push_back(SettingsGraphFile(old, QUILLSTORMS_SETTINGS_FILE_TYPE));
    old->DeleteMe();
    return seeds;
}

}  // namespace

FUZZ_READER(ParticleSettings, 300, ParticleSettingsSeeds,
            [](const Bytes &in) { return SettingsAttempt(kParticles, in); });

// The static word of each parameter record of a saved file: 1 (a parameter
// its class shares) loads and saves alike after a reload; any other number
// but 0 is a damaged record, refused without a change to the object.
TEST(ParticleSettingsFiles, StaticWordsLoadAsSwitchesOnly) {
    const FuzzReader *reader = FindFuzzReader("ParticleSettings");
    ASSERT_NE(reader, nullptr);
    for (const Bytes &file : ParticleSettingsSeeds()) {
        // The static word is the sixth of a parameter chunk's body.
        std::vector<size_t> words;
        for (const ChunkSpan &c : FindChunks(file))
            if (!c.holder && lefields::Decode<uint16_t>(&file[c.at]) == 0x2002 && c.end - c.at >= 6 + 24)
                words.push_back(c.at + 6 + 20);
        ASSERT_GT(words.size(), 2u);
        for (uint32_t value : {1u, 2u, 0xFFFFu})
            for (size_t k = 0; k < words.size(); k += value == 1 ? 1 : 7) {
                SCOPED_TRACE("static word " + std::to_string(value) + " in parameter record " + std::to_string(k));
                Bytes damaged = file;
                lefields::Encode<uint32_t>(&damaged[words[k]], value);
                FuzzCheck check = CheckFuzzInput(*reader, damaged);
                EXPECT_EQ(check.fault, "");
                EXPECT_EQ(check.loaded, value == 1);
            }
    }
}
