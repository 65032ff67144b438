// Triangles in a graphics window: lit, optionally textured, depth-buffered
// into the frame buffer behind the viewport's device context; while picking,
// tested against the hit region. Texture handles are the host's table of
// bitmap copies.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "host/graphicswindow.h"

namespace {

// In perspective, -z in view space is the distance from the eye. triangle drops a triangle with a
// corner nearer than this, and FillTriangle uses it as the least divisor.
const float kNear = 1.0f;

struct Texture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // top row first, 0x00RRGGBB
};

// The table is allocated once and never deleted, so it can still be used while other static
// objects are being destroyed.
std::map<DWORD_PTR, Texture> &Textures() {
    static std::map<DWORD_PTR, Texture> *table = new std::map<DWORD_PTR, Texture>;
    return *table;
}
// Counting starts at 1 because 0 is the answer for "no texture". A freed handle's number is not
// handed out again, so an old handle finds no entry instead of another bitmap.
DWORD_PTR nextHandle = 1;

// Takes the nearest texel, without blending. Subtracting the floor repeats the texture: with a
// width of 4, u = -0.25 becomes 0.75 and picks column 3. The clamp is still needed, since a tiny
// negative u can round to exactly 1.0 and would index one past the row.
Point3 TexelAt(const Texture &tex, float u, float v) {
    u -= std::floor(u);
    v -= std::floor(v);
    int x = std::min(tex.width - 1, std::max(0, int(u * float(tex.width))));
    // Row 0 of the texture (the bitmap's top row) lies at v = 0.
    int y = std::min(tex.height - 1, std::max(0, int(v * float(tex.height))));
    DWORD p = tex.pixels[size_t(y) * size_t(tex.width) + size_t(x)];
    return Point3(float((p >> 16) & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f, float(p & 0xFF) / 255.0f);
}

// Twice the signed area of a, b and (x, y): the sign tells the side of the line a-b, and zero
// means on it. For a = (0,0), b = (4,0) and the point (1,2) it gives 8.
float Edge(const Point3 &a, const Point3 &b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Accepts all three signs one way or all the other, so the winding of the corners does not matter.
// Points on an edge count as inside.
bool PointInTriangle(const Point3 s[3], float x, float y) {
    float e0 = Edge(s[0], s[1], x, y), e1 = Edge(s[1], s[2], x, y), e2 = Edge(s[2], s[0], x, y);
    return (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
}

// Clamps to 0..1 and rounds to the nearest step: 0.5 gives 128.
BYTE Byte(float v) {
    return BYTE(v <= 0.0f ? 0 : (v >= 1.0f ? 255 : int(v * 255.0f + 0.5f)));
}

}  // namespace

// Copies a 32-bit bitmap into the table, so the caller's memory is not needed afterwards. Other
// depths, a width not above zero or a zero height give 0.
DWORD_PTR GraphicsWindow::getTextureHandle(BITMAPINFO *dib) {
    if (!dib || dib->bmiHeader.biBitCount != 32 || dib->bmiHeader.biWidth <= 0 || dib->bmiHeader.biHeight == 0)
        return 0;
    Texture tex;
    tex.width = dib->bmiHeader.biWidth;
    tex.height = std::abs(dib->bmiHeader.biHeight);
    // The pixels are expected straight after the header. Rows of 32-bit pixels need no padding, so
    // each starts exactly width DWORDs after the one before.
    const DWORD *bits = reinterpret_cast<const DWORD *>(reinterpret_cast<const BYTE *>(dib) + dib->bmiHeader.biSize);
    try {
        tex.pixels.resize(size_t(tex.width) * size_t(tex.height));
    } catch (const std::bad_alloc &) {
        return 0;  // no memory for the texture: none
    }
    for (int y = 0; y < tex.height; ++y) {
        // A positive height is a bottom-up bitmap.
        int src = dib->bmiHeader.biHeight > 0 ? tex.height - 1 - y : y;
        std::copy(bits + size_t(src) * size_t(tex.width), bits + size_t(src + 1) * size_t(tex.width),
                  tex.pixels.begin() + ptrdiff_t(size_t(y) * size_t(tex.width)));
    }
    // The counter moves on only once the texture is stored, so a failed insertion uses up no
    // handle.
    DWORD_PTR h = nextHandle;
    try {
        Textures()[h] = std::move(tex);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    ++nextHandle;
    return h;
}

// Erasing a handle that is not in the table, 0 included, does nothing.
void GraphicsWindow::freeTextureHandle(DWORD_PTR handle) {
    Textures().erase(handle);
}

// A null buffer forces both sizes to 0. Depth must keep one entry per pixel, as both arrays share
// an index; each call also resets it to very far away, since nearer points have the larger view z.
void GraphicsWindow::SetFrameBuffer(DWORD *px, int w, int h) {
    pixels = px;
    fbWidth = px ? w : 0;
    fbHeight = px ? h : 0;
    depth.assign(size_t(fbWidth) * size_t(fbHeight), -1e30f);
}

void GraphicsWindow::TestTriangle(const Point3 s[3]) {
    switch (region.type) {
        case RECT_RGN: {
            const RECT &r = region.rect;
            bool allInside = true;
            for (int i = 0; i < 3; ++i)
                allInside = allInside && s[i].x >= r.left && s[i].x <= r.right && s[i].y >= r.top && s[i].y <= r.bottom;
            // Without crossing, the whole triangle must lie in the rectangle. A rectangle is
            // convex, so testing the three corners is enough.
            if (!region.crossing) {
                if (allInside)
                    Hit(0);
                else
                    outside = TRUE;
                return;
            }
            // Crossing: a corner of the rectangle inside the triangle, or an
            // edge of the triangle meeting the rectangle.
            if (PointInTriangle(s, float(r.left), float(r.top)) || PointInTriangle(s, float(r.right), float(r.top)) ||
                PointInTriangle(s, float(r.left), float(r.bottom)) ||
                PointInTriangle(s, float(r.right), float(r.bottom))) {
                Hit(0);
                return;
            }
            for (int i = 0; i < 3; ++i)
                TestSegment(s[i], s[(i + 1) % 3]);
            return;
        }
        default: {
            float px = float(region.pt.x), py = float(region.pt.y);
            if (PointInTriangle(s, px, py)) {
                // The depth of the face under the point.
                float area = Edge(s[0], s[1], s[2].x, s[2].y);
                // The weights are sub-areas over the full area. A triangle seen edge-on has no
                // area, so equal thirds stand in and the depth is the mean of the corners.
                float w0 = area != 0.0f ? Edge(s[1], s[2], px, py) / area : 1.0f / 3.0f;
                float w1 = area != 0.0f ? Edge(s[2], s[0], px, py) / area : 1.0f / 3.0f;
                Hit(0, w0 * s[0].z + w1 * s[1].z + (1.0f - w0 - w1) * s[2].z);
                return;
            }
            for (int i = 0; i < 3; ++i)
                TestSegment(s[i], s[(i + 1) % 3]);
        }
    }
}

void GraphicsWindow::triangle(Point3 *xyz, Point3 *nor, Point3 *uvw) {
    if (!xyz)
        return;
    Point3 view[3];
    for (int i = 0; i < 3; ++i) {
        view[i] = xyz[i] * objectToWorld * worldToView;
        if (perspective && -view[i].z < kNear)
            return;  // a triangle reaching behind the eye is left out
    }
    // Picking comes before the check for pixels, so it works without a frame buffer.
    if (rndLimits & GW_PICK) {
        Point3 s[3] = {Project(view[0]), Project(view[1]), Project(view[2])};
        TestTriangle(s);
        return;
    }
    if (!pixels)
        return;
    // Lighting by a light at the eye, with the corner normals in view space.
    Point3 faceNormal = Normalize((view[1] - view[0]) ^ (view[2] - view[0]));
    Point3 colour[3];
    const Material &m = material;
    for (int i = 0; i < 3; ++i) {
        Point3 n = faceNormal;
        if (nor)
            n = Normalize(VectorTransform(worldToView, VectorTransform(objectToWorld, nor[i])));
        // The eye is the origin of view space, so the negated position points to it. Without
        // perspective every view ray runs along z and one direction serves all corners.
        Point3 toEye = perspective ? Normalize(view[i] * -1.0f) : Point3(0.0f, 0.0f, 1.0f);
        float lit = DotProd(n, toEye);
        // A negative value means the normal faces away from the eye. With culling on and a
        // one-sided material, one such corner drops the whole triangle; otherwise the sign is
        // flipped and the back is lit like the front.
        if (lit < 0.0f) {
            if ((rndLimits & GW_BACKCULL) && !m.dblSided)
                return;
            lit = -lit;
        }
        // With lit = 0.6 the level is 0.25 + 0.45 = 0.7; a self-illumination of 0.5 then lifts k
        // to 0.5 + 0.5 * 0.7 = 0.85.
        float level = (rndLimits & GW_ILLUM) ? 0.25f + 0.75f * lit : 1.0f;
        float si = std::min(1.0f, std::max(0.0f, m.selfIllum));
        float k = si + (1.0f - si) * level;
        colour[i] = Point3(k, k, k);
    }
    FillTriangle(view, colour, uvw);
}

void GraphicsWindow::FillTriangle(const Point3 view[3], const Point3 colour[3], const Point3 *uvw) {
    // GDI may hold back drawing calls in a batch. They have to reach the bitmap before its memory
    // is written directly, or they could land on top later.
    GdiFlush();
    Point3 s[3] = {Project(view[0]), Project(view[1]), Project(view[2])};
    float area = Edge(s[0], s[1], s[2].x, s[2].y);
    if (area == 0.0f)
        return;
    const Material &m = material;
    const Texture *tex = nullptr;
    if (uvw && m.texture.useTex) {
        // A handle that has been freed is not found, and the triangle falls back to the diffuse
        // colour.
        auto it = Textures().find(m.texture.textHandle);
        if (it != Textures().end() && it->second.width > 0)
            tex = &it->second;
    }
    // Perspective-correct weights: 1/depth interpolates linearly on the screen.
    float inv[3];
    for (int i = 0; i < 3; ++i)
        inv[i] = perspective ? 1.0f / std::max(kNear, -view[i].z) : 1.0f;
    // The bounding box is cut to the buffer, which keeps every index below in range; a triangle
    // wholly off the window gives an empty loop.
    int x0 = std::max(0, int(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
    int x1 = std::min(fbWidth - 1, int(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
    int y0 = std::max(0, int(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
    int y1 = std::min(fbHeight - 1, int(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Dividing by the signed area makes the weights positive inside for either winding.
            float w0 = Edge(s[1], s[2], px, py) / area;
            float w1 = Edge(s[2], s[0], px, py) / area;
            float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                continue;
            float z = w0 * view[0].z + w1 * view[1].z + w2 * view[2].z;
            float &dz = depth[size_t(y) * size_t(fbWidth) + size_t(x)];
            // Larger z is nearer. At equal depth the later triangle wins.
            if (z < dz)
                continue;
            dz = z;
            // Halfway on the screen between corners at depths 2 and 4, the terms are 0.25 and
            // 0.125, which normalise to 2/3 and 1/3: the nearer corner counts for more.
            float p0 = w0 * inv[0], p1 = w1 * inv[1], p2 = w2 * inv[2];
            float sum = p0 + p1 + p2;
            p0 /= sum, p1 /= sum, p2 /= sum;
            Point3 base = m.Kd;
            if (tex) {
                Point3 uv = (uvw[0] * p0 + uvw[1] * p1 + uvw[2] * p2) * m.texture.textTM;
                base = TexelAt(*tex, uv.x, uv.y);
            }
            Point3 c = colour[0] * p0 + colour[1] * p1 + colour[2] * p2;
            Point3 out(base.x * c.x + m.Ka.x * 0.1f, base.y * c.y + m.Ka.y * 0.1f, base.z * c.z + m.Ka.z * 0.1f);
            pixels[size_t(y) * size_t(fbWidth) + size_t(x)] =
                (DWORD(Byte(out.x)) << 16) | (DWORD(Byte(out.y)) << 8) | DWORD(Byte(out.z));
        }
    }
}

// Reads one stored texel by column and row, row 0 at the top. Unlike TexelAt it refuses
// coordinates outside the bitmap, and it leaves rgb untouched when it fails.
BOOL GetTexturePixel(DWORD_PTR handle, int x, int y, DWORD *rgb) {
    auto it = Textures().find(handle);
    if (it == Textures().end() || !rgb || x < 0 || y < 0 || x >= it->second.width || y >= it->second.height)
        return FALSE;
    *rgb = it->second.pixels[size_t(y) * size_t(it->second.width) + size_t(x)] & 0xFFFFFF;
    return TRUE;
}
