// A scan line of the finished image as floats while the fire is shaded into
// it, and the conversions between it and the bitmap's 16-bit pixels.
#pragma once

struct BMM_Color_64;
struct ClusterRecord;

// One pixel of a worker's line: colour and alpha in [0, 1] (a 16-bit channel
// times 1/65535), the cluster density met along the pixel's ray and the
// pixel's depth (the Z channel's value until the shading replaces it).
struct RowSample {
    float r, g, b, a;
    float density;
    float z;
};

// 1/65535 as the line loader uses it.
constexpr float kChannelToUnit = 1.5259022e-05f;

// Loads width pixels into row: colours scaled to [0, 1], density 0, z from
// zRow (0 for every pixel when zRow is null).
void LoadRow(const BMM_Color_64 *pixels, const float *zRow, RowSample *row, int width);

// What a shaded line writes back: the darkening of the cluster that decides
// it (null: none), whether alpha and depth are written.
struct RowStoreRules {
    const ClusterRecord *darken = nullptr;
    int affectAlpha = 1;
    int affectZ = 0;
};

// The darkening factor of a pixel that met density.
float DarkenFactor(const ClusterRecord &cluster, float density);

// Writes row back into pixels: colours clamped to [0, 1], darkened when the
// rules' cluster darkens, scaled by 65535 and truncated; alpha the same way
// when affectAlpha is set, else pixels keep their alpha; z into zRow when
// affectZ is set (and zRow is not null).
void StoreRow(RowSample *row, BMM_Color_64 *pixels, float *zRow, int width, const RowStoreRules &rules);
