// The host's standard material: ambient, diffuse and specular colours, a
// highlight (shininess 0..1 narrows it, shininess strength scales it),
// self-illumination, and an optional diffuse map (its reference 0) that
// stands in for the diffuse colour.
//
// Shading sums, over the context's lights, the diffuse colour times each
// light's colour and diffuse coefficient (lights that affect diffuse light)
// and the specular colour times a Blinn highlight (lights that affect
// specular light); the ambient colour takes the context's ambient light.
// Self-illumination blends the lit colour towards the diffuse colour.
#pragma once

#include "host/api.h"
#include "host/mtl.h"

#define STDMAT_CLASS_ID Class_ID(0x7E03, 0)

class HOST_API StdMat : public Mtl {
public:
    ~StdMat() override;
    Class_ID ClassID() override { return STDMAT_CLASS_ID; }
    std::string GetClassName() override { return "Standard"; }
    RefTargetHandle Clone(RemapDir &remap) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? diffuseMap : nullptr; }
    void SetReference(int i, RefTargetHandle t) override;
    int NumSubs() override { return 1; }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    std::string SubAnimName(int i) override { return i == 0 ? "Diffuse Map" : ""; }
    int NumSubTexmaps() override { return 1; }
    Texmap *GetSubTexmap(int i) override { return i == 0 ? diffuseMap : nullptr; }
    void SetSubTexmap(int i, Texmap *map);

    ULONG Requirements(int subMtlNum) override;
    void Shade(ShadeContext &sc) override;

    Color GetAmbient(int mtlNum = 0, BOOL backFace = FALSE) override { return ambient; }
    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override { return diffuse; }
    Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE) override { return specular; }
    float GetShininess(int mtlNum = 0, BOOL backFace = FALSE) override { return shininess; }
    float GetShinStr(int mtlNum = 0, BOOL backFace = FALSE) override { return shinStr; }
    float GetSelfIllum() { return selfIllum; }
    void SetAmbient(Color c, TimeValue t) override;
    void SetDiffuse(Color c, TimeValue t) override;
    void SetSpecular(Color c, TimeValue t) override;
    void SetShininess(float v, TimeValue t) override;
    void SetShinStr(float v, TimeValue t) override;
    void SetSelfIllum(float v, TimeValue t);

    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;

private:
    void Changed();

    Color ambient = Color(0.5f, 0.5f, 0.5f);
    Color diffuse = Color(0.5f, 0.5f, 0.5f);
    Color specular = Color(0.9f, 0.9f, 0.9f);
    float shininess = 0.25f;
    float shinStr = 0.05f;
    float selfIllum = 0.0f;
    Texmap *diffuseMap = nullptr;
};

// A new standard material with the defaults above and no name.
HOST_API StdMat *NewDefaultStdMat();
