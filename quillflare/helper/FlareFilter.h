// The module's image filter, which every cluster helper registers with the
// filter manager. It passes the image through unchanged.
#pragma once

#include "vantor/interface/FilterManager.h"

class ClassDesc;

class FlareFilter : public NewImageFilter {
public:
    const char *GetName() override;
    int Execute(TimeValue t, ScenePreview *sp) override { return FILTER_DONE; }
};

ClassDesc *GetFlareFilterDesc();
