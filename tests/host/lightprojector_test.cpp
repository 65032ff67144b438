#include <gtest/gtest.h>

#include "host/light.h"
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
