// The atmospheric that draws the clusters whose "Render Mode" is 0 along the
// ray segments the renderer shades.
//
// Its render state (the clusters and blobs of the frame) is made at render
// begin, rebuilt at each update and freed at render end. Each thread that
// renders with the atmospheric (the host's render, the scene preview's) has a
// state of its own, so two renders at once share nothing but the block.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "host/renderfx.h"
#include "quillflare/render/FlareRendererBase.h"

class ClassDesc;
struct FlareAtmosRenderer;

class FlareAtmos : public FlareRendererBase<Atmospheric> {
public:
    FlareAtmos();
    ~FlareAtmos() override;
    Class_ID ClassID() override;
    // The render dialog on ip; none when the host runs without a user interface.
    AtmosParamDlg *CreateParamDialog(IRendParams *ip) override;
    // Makes the calling thread's render state and its cluster records.
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    // Rebuilds the calling thread's blob list for t; valid becomes [t, t].
    void Update(TimeValue t, Interval &valid) override;
    // Frees what RenderBegin and Update made on the calling thread.
    int RenderEnd(TimeValue t) override;
    // Composites the clusters along the segment p0-p1 (camera space) over
    // color, and lets trans through by what they leave.
    void Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans,
               BOOL isBG = FALSE) override;

    // The calling thread's render state, null outside its render.
    FlareAtmosRenderer *State();

private:
    FlareAtmosRenderer *StateOf(DWORD thread);
    CRITICAL_SECTION statesLock;  // guards states (not what they hold)
    std::vector<std::pair<DWORD, std::unique_ptr<FlareAtmosRenderer>>> states;
};

ClassDesc *GetFlareAtmosDesc();
