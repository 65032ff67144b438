#include <gtest/gtest.h>

#include "host/classdesc.h"
#include "host/light.h"
#include "host/placeholder.h"
#include "host/stdmaps.h"

TEST(LightProjector, TheOmniLightHoldsItsProjectorMapAsAReference) {
    OmniLight *light = new OmniLight;
    EXPECT_FALSE(light->GetProjector());
    EXPECT_EQ(nullptr, light->GetProjMap());

    SolidColorMap *map = new SolidColorMap;
    light->SetProjector(TRUE);
    light->SetProjMap(map);
    EXPECT_TRUE(light->GetProjector());
    EXPECT_EQ(map, light->GetProjMap());
    EXPECT_EQ(map, light->GetReference(0));

    // A map deleted from the scene leaves the light without one.
    map->DeleteMe();
    EXPECT_EQ(nullptr, light->GetProjMap());
    EXPECT_TRUE(light->GetProjector());

    // Only maps are taken for reference 0.
    OmniLight other;
    light->SetReference(0, &other);
    EXPECT_EQ(nullptr, light->GetProjMap());
    light->DeleteMe();
}

// A damaged scene file can name anything as the projector map, a stand-in for
// a missing class of the maps' super class too: the light takes none of them
// and keeps no reference to them.
TEST(LightProjector, OnlyAMapIsTakenFromAFile) {
    OmniLight *light = new OmniLight;
    ReferenceTarget *standIn = static_cast<ReferenceTarget *>(CreateInstance(TEXMAP_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(nullptr, standIn);
    ASSERT_EQ(SClass_ID(TEXMAP_CLASS_ID), standIn->SuperClassID());
    OmniLight *other = new OmniLight;
    for (ReferenceTarget *target : {standIn, static_cast<ReferenceTarget *>(other)}) {
        light->ReplaceReference(0, target);
        EXPECT_EQ(nullptr, light->GetProjMap()) << target->GetClassName();
        EXPECT_FALSE(target->HasDependent(light)) << target->GetClassName();
    }
    light->DeleteMe();
    standIn->DeleteMe();
    other->DeleteMe();
}
