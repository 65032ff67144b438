// The emitter's shade context and its built-in light.
#include "quillstorms/sampling/EmitterShadeContext.h"

// Supplies the fixed part of shading an emission point: full white light along whatever normal is
// passed, and context defaults that hold until a sample's values are filled in.
BOOL PreviewLight::Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                              float &diffuseCoef) {
    color = Color(1.0f, 1.0f, 1.0f);
    dir = normal;
    dot_nl = 1.0f;
    diffuseCoef = 1.0f;
    return TRUE;
}

EmitterShadeContext::EmitterShadeContext() {
    mode = SCMODE_NORMAL;
    doMaps = TRUE;
    filterMaps = TRUE;
    shadow = FALSE;
    backFace = FALSE;
    mtlNum = 0;
    ambientLight = Color(0.0f, 0.0f, 0.0f);
    // Matches Light(), which answers the built-in light for every index.
    nLights = 1;
    rayLevel = 0;
    xshadeID = 0;
    globContext = nullptr;
    atmosSkipLight = nullptr;
    const Point3 towards(0.0f, 0.0f, -1.0f);
    normal = gNormal = origNormal = view = origView = towards;
}

void EmitterShadeContext::DPdUVW(Point3 dP[3], int channel) {
    // Channel 0 reads the vertex-colour vectors; every other channel reads those of channel 1.
    const Point3 *from = channel ? dpduvw1 : dpduvw0;
    for (int i = 0; i < 3; ++i)
        dP[i] = from[i];
}
