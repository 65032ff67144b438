#include "vantor/core/Gradient.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/lefields.h"
#include "vantor/core/Spline.h"

namespace {

constexpr USHORT kHeaderChunk = 0x3F9;
constexpr USHORT kColorKeyChunk = 0x3FA;
constexpr USHORT kAlphaKeyChunk = 0x3FB;

GradientNode *Key(ListNode *n) {
    return n && n->succ ? reinterpret_cast<GradientNode *>(n) : nullptr;
}
GradientColorNode *ColorKey(GradientNode *n) {
    return static_cast<GradientColorNode *>(n);
}
GradientAlphaNode *AlphaKey(GradientNode *n) {
    return static_cast<GradientAlphaNode *>(n);
}
Color KeyColor(GradientNode *n) {
    return Color(ColorKey(n)->r, ColorKey(n)->g, ColorKey(n)->b);
}

void InitList(GradientList *list) {
    NewList(&list->header);
    list->count = 0;
    list->enabled = 1;
    list->factor = 1.0f;
}

float MaxComponent(const Color &c) {
    return c.r > c.g ? (c.r > c.b ? c.r : c.b) : (c.g > c.b ? c.g : c.b);
}

// The interpolation between the keys around x, shared by both parts.
struct Span {
    float x0, x1, inTan = 0.0f, outTan = 0.0f;
    int type = GRADIENT_LINEAR;
};

float Interpolate(const Span &s, float v0, float v1, float x) {
    if (s.type != GRADIENT_LINEAR)
        return spline(Point2(s.x0, v0), s.outTan, Point2(s.x1, v1), s.inTan, x);
    // Only a range of no width has x1 == x0; it holds the left value.
    float u = s.x1 > s.x0 ? (x - s.x0) / (s.x1 - s.x0) : 0.0f;
    return v1 * u + v0 * (1.0f - u);
}

}  // namespace

AColorGradient::AColorGradient() : AColorGradient(GRADIENT_DEFAULT_MODE) {}

AColorGradient::AColorGradient(unsigned m) : mode(m) {
    InitList(&colorList);
    InitList(&alphaList);
    colorList.enabled = (mode & GRADIENT_COLOR) != 0;
    alphaList.enabled = (mode & GRADIENT_ALPHA) != 0;
}

void *AColorGradient::GetInterface(ULONG id) {
    return id == I_KEYEDCOLORS ? static_cast<IKeyedColors *>(this) : Parameter::GetInterface(id);
}

AColorGradient::~AColorGradient() {
    DeleteKeys(&colorList);
    DeleteKeys(&alphaList);
}

int AColorGradient::SetMode(unsigned m) {
    mode = m;
    colorList.enabled = (mode & GRADIENT_COLOR) != 0;
    alphaList.enabled = (mode & GRADIENT_ALPHA) != 0;
    return 1;
}

Color AColorGradient::ClampColor(Color c) const {
    for (int i = 0; i < 3; ++i) {
        if (c[i] < 0.0f)
            c[i] = 0.0f;
        if ((mode & GRADIENT_CLAMP_COLOR) && c[i] > 1.0f)
            c[i] = 1.0f;
    }
    return c;
}

float AColorGradient::ClampAlpha(float a) const {
    if ((mode & GRADIENT_CLAMP_ALPHA) && a > 1.0f)
        a = 1.0f;
    return a < 0.0f ? 0.0f : a;
}

// ---- evaluation

Color AColorGradient::GetColor(float x) {
    if (!(mode & GRADIENT_COLOR) || !colorList.enabled)
        return Color(1.0f, 1.0f, 1.0f);
    if (x < start)
        x = start;
    if (x > end)
        x = end;
    GradientNode *exact, *before, *after;
    FindKeys(&colorList, &exact, &before, &after, x);
    if (exact)
        return KeyColor(exact);
    Span s;
    Color c0(1.0f, 1.0f, 1.0f), c1(1.0f, 1.0f, 1.0f);
    if (before) {
        s.x0 = before->position, c0 = KeyColor(before), s.type = before->type, s.outTan = before->outTan;
    } else {
        s.x0 = start;
        if (after)
            c0 = KeyColor(after);
    }
    if (after) {
        s.x1 = after->position, c1 = KeyColor(after), s.inTan = after->inTan;
    } else {
        s.x1 = end;
        if (before)
            c1 = KeyColor(before);
    }
    Color c;
    for (int i = 0; i < 3; ++i)
        c[i] = Interpolate(s, c0[i], c1[i], x);
    return ClampColor(c);
}

float AColorGradient::GetAlpha(float x) {
    if (!(mode & GRADIENT_ALPHA) || !alphaList.enabled)
        return 1.0f;
    if (x < start)
        x = start;
    if (x > end)
        x = end;
    GradientNode *exact, *before, *after;
    FindKeys(&alphaList, &exact, &before, &after, x);
    if (exact)
        return AlphaKey(exact)->alpha;
    Span s;
    float a0 = 1.0f, a1 = 0.0f;
    if (before) {
        s.x0 = before->position, a0 = AlphaKey(before)->alpha, s.type = before->type, s.outTan = before->outTan;
    } else {
        s.x0 = start;
        if (after)
            a0 = AlphaKey(after)->alpha;
    }
    if (after) {
        s.x1 = after->position, a1 = AlphaKey(after)->alpha, s.inTan = after->inTan;
    } else {
        s.x1 = end;
        if (before)
            a1 = AlphaKey(before)->alpha;
    }
    return ClampAlpha(Interpolate(s, a0, a1, x));
}

AColor AColorGradient::GetAColor(float x) {
    return AColor(GetColor(x), GetAlpha(x));
}

Color AColorGradient::GetColor(int id) {
    GradientNode *key = (mode & GRADIENT_COLOR) && colorList.enabled ? FindKeyID(&colorList, id) : nullptr;
    return key ? KeyColor(key) : Color(1.0f, 1.0f, 1.0f);
}

float AColorGradient::GetAlpha(int id) {
    GradientNode *key = (mode & GRADIENT_ALPHA) && alphaList.enabled ? FindKeyID(&alphaList, id) : nullptr;
    return key ? AlphaKey(key)->alpha : 1.0f;
}

// ---- searches

int AColorGradient::FindKeys(GradientList *list, GradientNode **exact, GradientNode **before, GradientNode **after,
                             float x) {
    *exact = *before = *after = nullptr;
    GradientNode *prev = nullptr;
    for (GradientNode *key = FirstKey(list); key; prev = key, key = FindNextKey(key)) {
        if (key->position == x) {
            *exact = key;
            *before = FindPrevKey(key);
            *after = FindNextKey(key);
            return 1;
        }
        if ((!prev && x < key->position) || (prev && prev->position < x && x < key->position)) {
            *before = prev;
            *after = key;
            return 0;
        }
    }
    *before = prev;
    return 0;
}

GradientNode *AColorGradient::FindKeyID(GradientList *list, int id) {
    for (GradientNode *key = FirstKey(list); key; key = FindNextKey(key))
        if (key->id == id)
            return key;
    return nullptr;
}

GradientNode *AColorGradient::FindKey(GradientList *list, float x) {
    for (GradientNode *key = FirstKey(list); key; key = FindNextKey(key))
        if (key->position == x)
            return key;
    return nullptr;
}

ListNode *AColorGradient::FindKeyBeforeX(GradientList *list, float x) {
    if (IsListEmpty(&list->header))
        return nullptr;
    GradientNode *behind = FindKeyBehindX(list, x);
    return behind ? behind->node.pred : list->header.tailPred;
}

GradientNode *AColorGradient::FindKeyBehindX(GradientList *list, float x) {
    for (GradientNode *key = FirstKey(list); key; key = FindNextKey(key))
        if (key->position > x)
            return key;
    return nullptr;
}

GradientNode *AColorGradient::FindNextKey(GradientNode *key) {
    return key ? Key(key->node.succ) : nullptr;
}

GradientNode *AColorGradient::FindPrevKey(GradientNode *key) {
    // The first key's predecessor is the head sentinel, whose own predecessor is null.
    return key && key->node.pred && key->node.pred->pred ? reinterpret_cast<GradientNode *>(key->node.pred) : nullptr;
}

namespace {
int CountKeys(GradientList *list, float x, bool below) {
    int n = 0;
    for (GradientNode *key = FirstKey(list); key; key = AColorGradient::FindNextKey(key))
        if (below ? key->position <= x : key->position >= x)
            ++n;
    return n;
}
}  // namespace

int AColorGradient::NumColorKeysBeforeX(float x) {
    return CountKeys(&colorList, x, true);
}
int AColorGradient::NumAlphaKeysBeforeX(float x) {
    return CountKeys(&alphaList, x, true);
}
int AColorGradient::NumColorKeysBehindX(float x) {
    return CountKeys(&colorList, x, false);
}
int AColorGradient::NumAlphaKeysBehindX(float x) {
    return CountKeys(&alphaList, x, false);
}

// ---- keys

int AColorGradient::NewID(GradientList *list) {
    int id = 1;
    for (GradientNode *key = FirstKey(list); key;) {
        if (key->id == id) {
            ++id;
            key = FirstKey(list);
        } else {
            key = FindNextKey(key);
        }
    }
    return id;
}

void AColorGradient::InsertKey(GradientList *list, GradientNode *key) {
    ListNode *pred = FindKeyBeforeX(list, key->position);
    if (pred)
        Insert(&list->header, &key->node, pred);
    else
        AddTail(&list->header, &key->node);
}

GradientColorNode *AColorGradient::CreateColorKey(float x) {
    if (!(mode & GRADIENT_COLOR) || !InRange(x))
        return nullptr;
    if (GradientNode *key = FindKey(&colorList, x))
        return ColorKey(key);
    auto *key = static_cast<GradientColorNode *>(std::calloc(1, sizeof(GradientColorNode)));
    if (!key)
        return nullptr;
    Color c = GetColor(x);
    key->position = x;
    key->type = GRADIENT_LINEAR;
    key->id = NewID(&colorList);
    key->r = c.r, key->g = c.g, key->b = c.b;
    float m = MaxComponent(c);
    key->multiplier = m < 1.0f ? 1.0f : m;
    InsertKey(&colorList, key);
    ++colorList.count;
    return key;
}

GradientAlphaNode *AColorGradient::CreateAlphaKey(float x) {
    if (!(mode & GRADIENT_ALPHA) || !InRange(x))
        return nullptr;
    if (GradientNode *key = FindKey(&alphaList, x))
        return AlphaKey(key);
    auto *key = static_cast<GradientAlphaNode *>(std::calloc(1, sizeof(GradientAlphaNode)));
    if (!key)
        return nullptr;
    float a = GetAlpha(x);
    key->position = x;
    key->type = GRADIENT_LINEAR;
    key->id = NewID(&alphaList);
    key->alpha = a;
    key->multiplier = a < 1.0f ? 1.0f : a;
    InsertKey(&alphaList, key);
    ++alphaList.count;
    return key;
}

int AColorGradient::SetColor(float x, Color c) {
    GradientColorNode *key = CreateColorKey(x);
    if (!key)
        return 0;
    c = ClampColor(c);
    key->r = c.r, key->g = c.g, key->b = c.b;
    return 1;
}

int AColorGradient::SetAlpha(float x, float a) {
    GradientAlphaNode *key = CreateAlphaKey(x);
    if (!key)
        return 0;
    key->alpha = ClampAlpha(a);
    return 1;
}

int AColorGradient::SetAColor(float x, AColor c) {
    if (!(mode & (GRADIENT_ALPHA | GRADIENT_COLOR)))
        return 0;
    GradientNode *existing = (mode & GRADIENT_COLOR) && InRange(x) ? FindKey(&colorList, x) : nullptr;
    Color old = existing ? KeyColor(existing) : Color();
    if (!SetColor(x, Color(c.r, c.g, c.b)))
        return 0;
    if (SetAlpha(x, c.a))
        return 1;
    if (existing) {
        ColorKey(existing)->r = old.r, ColorKey(existing)->g = old.g, ColorKey(existing)->b = old.b;
    } else {
        DeleteColorKey(x);
    }
    return 0;
}

int AColorGradient::DeleteColorKey(float x) {
    if (!(mode & GRADIENT_COLOR) || !InRange(x))
        return 0;
    GradientNode *key = FindKey(&colorList, x);
    if (!key)
        return 0;
    DeleteColorKey(ColorKey(key));
    return 1;
}

int AColorGradient::DeleteAlphaKey(float x) {
    if (!(mode & GRADIENT_ALPHA) || !InRange(x))
        return 0;
    GradientNode *key = FindKey(&alphaList, x);
    if (!key)
        return 0;
    DeleteAlphaKey(AlphaKey(key));
    return 1;
}

namespace {
// The key of a part by id, null when the part's mode bit is clear or no key has the id.
GradientNode *PartKey(unsigned mode, unsigned bit, GradientList *list, int id) {
    return (mode & bit) ? AColorGradient::FindKeyID(list, id) : nullptr;
}
}  // namespace

int AColorGradient::SetColorKey(int id, Color c) {
    GradientNode *key = PartKey(mode, GRADIENT_COLOR, &colorList, id);
    if (!key)
        return 0;
    c = ClampColor(c);
    ColorKey(key)->r = c.r, ColorKey(key)->g = c.g, ColorKey(key)->b = c.b;
    return 1;
}

int AColorGradient::SetAlphaKey(int id, float a) {
    GradientNode *key = PartKey(mode, GRADIENT_ALPHA, &alphaList, id);
    if (!key)
        return 0;
    AlphaKey(key)->alpha = ClampAlpha(a);
    return 1;
}

int AColorGradient::SetAColorKey(int id, AColor c) {
    if (!(mode & (GRADIENT_ALPHA | GRADIENT_COLOR)))
        return 0;
    int color = SetColorKey(id, Color(c.r, c.g, c.b));
    int alpha = SetAlphaKey(id, c.a);
    return color && alpha;
}

int AColorGradient::SetColorKeyTan(int id, float tan[2]) {
    GradientNode *key = tan ? PartKey(mode, GRADIENT_COLOR, &colorList, id) : nullptr;
    if (!key)
        return 0;
    key->inTan = tan[0], key->outTan = tan[1];
    return 1;
}

int AColorGradient::GetColorKeyTan(int id, float tan[2]) {
    GradientNode *key = tan ? PartKey(mode, GRADIENT_COLOR, &colorList, id) : nullptr;
    if (!key)
        return 0;
    tan[0] = key->inTan, tan[1] = key->outTan;
    return 1;
}

int AColorGradient::SetAlphaKeyTan(int id, float tan[2]) {
    GradientNode *key = tan ? PartKey(mode, GRADIENT_ALPHA, &alphaList, id) : nullptr;
    if (!key)
        return 0;
    key->inTan = tan[0], key->outTan = tan[1];
    return 1;
}

int AColorGradient::GetAlphaKeyTan(int id, float tan[2]) {
    GradientNode *key = tan ? PartKey(mode, GRADIENT_ALPHA, &alphaList, id) : nullptr;
    if (!key)
        return 0;
    tan[0] = key->inTan, tan[1] = key->outTan;
    return 1;
}

int AColorGradient::SetColorKeyType(int id, int type) {
    GradientNode *key = PartKey(mode, GRADIENT_COLOR, &colorList, id);
    if (!key)
        return 0;
    key->type = type;
    return 1;
}

int AColorGradient::SetAlphaKeyType(int id, int type) {
    GradientNode *key = PartKey(mode, GRADIENT_ALPHA, &alphaList, id);
    if (!key)
        return 0;
    key->type = type;
    return 1;
}

int AColorGradient::GetColorKeyType(int id, int &type) {
    GradientNode *key = PartKey(mode, GRADIENT_COLOR, &colorList, id);
    if (!key)
        return 0;
    type = key->type;
    return 1;
}

int AColorGradient::GetAlphaKeyType(int id, int &type) {
    GradientNode *key = PartKey(mode, GRADIENT_ALPHA, &alphaList, id);
    if (!key)
        return 0;
    type = key->type;
    return 1;
}

int AColorGradient::MoveKey(GradientList *list, GradientNode *key, float x) {
    if (!key || x == key->position || !InRange(key->position) || !InRange(x))
        return 0;
    GradientNode *before = FindPrevKey(key);
    Remove(&key->node);
    key->position = x;
    InsertKey(list, key);
    return FindPrevKey(key) == before ? 1 : 2;
}

int AColorGradient::MoveColorKey(int id, float x) {
    return MoveKey(&colorList, PartKey(mode, GRADIENT_COLOR, &colorList, id), x);
}

int AColorGradient::MoveAlphaKey(int id, float x) {
    return MoveKey(&alphaList, PartKey(mode, GRADIENT_ALPHA, &alphaList, id), x);
}

int AColorGradient::MoveColorKey(GradientColorNode *key, float x) {
    return (mode & GRADIENT_COLOR) ? MoveKey(&colorList, key, x) : 0;
}

int AColorGradient::MoveAlphaKey(GradientAlphaNode *key, float x) {
    return (mode & GRADIENT_ALPHA) ? MoveKey(&alphaList, key, x) : 0;
}

int AColorGradient::DeleteColorKey(int id) {
    GradientNode *key = PartKey(mode, GRADIENT_COLOR, &colorList, id);
    if (!key)
        return 0;
    DeleteColorKey(ColorKey(key));
    return 1;
}

int AColorGradient::DeleteAlphaKey(int id) {
    GradientNode *key = PartKey(mode, GRADIENT_ALPHA, &alphaList, id);
    if (!key)
        return 0;
    DeleteAlphaKey(AlphaKey(key));
    return 1;
}

// ---- whole lists

void AColorGradient::DeleteKeys(GradientList *list) {
    while (ListNode *n = RemHead(&list->header))
        std::free(n);
    list->count = 0;
}

void AColorGradient::DeleteColorKeys() {
    DeleteKeys(&colorList);
}
void AColorGradient::DeleteAlphaKeys() {
    DeleteKeys(&alphaList);
}

void AColorGradient::DeleteColorKey(GradientColorNode *key) {
    if (!key)
        return;
    Remove(&key->node);
    --colorList.count;
    std::free(key);
}

void AColorGradient::DeleteAlphaKey(GradientAlphaNode *key) {
    if (!key)
        return;
    Remove(&key->node);
    --alphaList.count;
    std::free(key);
}

void AColorGradient::Flip(GradientList *list) {
    std::vector<GradientNode *> keys;
    for (GradientNode *key = FirstKey(list); key; key = FindNextKey(key))
        keys.push_back(key);
    for (GradientNode *key : keys) {
        Remove(&key->node);
        key->position = 1.0f - key->position;
        InsertKey(list, key);
    }
}

void AColorGradient::FlipColorGradient() {
    Flip(&colorList);
}
void AColorGradient::FlipAlphaGradient() {
    Flip(&alphaList);
}

int AColorGradient::CloneData(GradientList *color, GradientList *alpha) {
    struct Part {
        GradientList *from, *to;
        unsigned bit;
        size_t size;
    } parts[] = {{color, &colorList, GRADIENT_COLOR, sizeof(GradientColorNode)},
                 {alpha, &alphaList, GRADIENT_ALPHA, sizeof(GradientAlphaNode)}};
    for (const Part &p : parts) {
        // Copying a list onto itself would first delete what it copies.
        if (!p.from || p.from == p.to || !(mode & p.bit))
            continue;
        DeleteKeys(p.to);
        CopyList(&p.to->header, &p.from->header, p.size);
        p.to->count = p.from->count;
        p.to->enabled = p.from->enabled;
        p.to->factor = p.from->factor;
    }
    return 1;
}

// ---- value

int AColorGradient::GetValue(int type, TimeValue t, void *value, Interval &valid) {
    if (type != PARAM_GRADIENT || !value)
        return 0;
    auto *to = static_cast<AColorGradient *>(value);
    if (to == this)
        return 1;
    to->mode = mode;
    to->start = start;
    to->end = end;
    to->CloneData(&colorList, &alphaList);
    return 1;
}

int AColorGradient::SetValue(int type, TimeValue t, void *value) {
    if (type != PARAM_GRADIENT || !value)
        return 0;
    Interval valid = FOREVER;
    return static_cast<AColorGradient *>(value)->GetValue(PARAM_GRADIENT, t, this, valid);
}

Parameter *AColorGradient::Clone() {
    auto *g = new (std::nothrow) AColorGradient();
    if (!g)
        return nullptr;
    g->mode = mode;
    g->start = start;
    g->end = end;
    g->CloneData(&colorList, &alphaList);
    return g;
}

// ---- chunks

IOResult AColorGradient::Save(AppSave *isave) {
    int32_t v = kGradientVersion;
    uint32_t m = mode;
    int32_t colorOn = colorList.enabled, alphaOn = alphaList.enabled;
    bool ok = true;
    isave->BeginChunk(kHeaderChunk);
    ok = ok && lefields::Put(isave, v) && lefields::Put(isave, start) && lefields::Put(isave, end) &&
         lefields::Put(isave, m) && lefields::Put(isave, colorOn) && lefields::Put(isave, alphaOn);
    isave->EndChunk();
    for (GradientNode *key = FirstKey(&colorList); key; key = FindNextKey(key)) {
        GradientColorNode *c = ColorKey(key);
        int32_t type = key->type, id = key->id;
        isave->BeginChunk(kColorKeyChunk);
        ok = ok && lefields::Put(isave, key->position) && lefields::Put(isave, type) && lefields::Put(isave, id) &&
             lefields::Put(isave, key->inTan) && lefields::Put(isave, key->outTan) && lefields::Put(isave, c->r) &&
             lefields::Put(isave, c->g) && lefields::Put(isave, c->b) && lefields::Put(isave, key->multiplier);
        isave->EndChunk();
    }
    for (GradientNode *key = FirstKey(&alphaList); key; key = FindNextKey(key)) {
        int32_t type = key->type, id = key->id;
        isave->BeginChunk(kAlphaKeyChunk);
        ok = ok && lefields::Put(isave, key->position) && lefields::Put(isave, type) && lefields::Put(isave, id) &&
             lefields::Put(isave, key->inTan) && lefields::Put(isave, key->outTan) &&
             lefields::Put(isave, AlphaKey(key)->alpha) && lefields::Put(isave, key->multiplier);
        isave->EndChunk();
    }
    return ok ? IO_OK : IO_ERROR;
}

IOResult AColorGradient::Load(AppLoad *iload) {
    // The chunks are read into a gradient of their own and taken over only
    // when all of them were read, so a bad file leaves this one as it was.
    AColorGradient loaded(mode);
    loaded.start = start;
    loaded.end = end;
    loaded.version = version;
    loaded.colorList.enabled = colorList.enabled;
    loaded.alphaList.enabled = alphaList.enabled;
    IOResult res = loaded.LoadChunks(iload);
    if (res != IO_OK)
        return res;
    start = loaded.start;
    end = loaded.end;
    version = loaded.version;
    mode = loaded.mode;
    struct Part {
        GradientList *from, *to;
    } parts[] = {{&loaded.colorList, &colorList}, {&loaded.alphaList, &alphaList}};
    for (const Part &p : parts) {
        DeleteKeys(p.to);
        while (ListNode *n = RemHead(&p.from->header))
            AddTail(&p.to->header, n);
        p.to->count = p.from->count;
        p.from->count = 0;
        p.to->enabled = p.from->enabled;
    }
    return IO_OK;
}

IOResult AColorGradient::LoadChunks(AppLoad *iload) {
    IOResult res;
    bool keysRead = false, headerRead = false;
    while ((res = iload->OpenChunk()) == IO_OK) {
        bool ok = true;
        switch (iload->CurChunkID()) {
            case kHeaderChunk: {
                // One header, before the keys: the keys are made under its
                // range and list switches, which a later header would change
                // behind them.
                if (keysRead || headerRead) {
                    ok = false;
                    break;
                }
                headerRead = true;
                int32_t v = 0, colorOn = 0, alphaOn = 0;
                uint32_t m = 0;
                ok = lefields::Get(iload, v) && lefields::Get(iload, start) && lefields::Get(iload, end);
                if (ok)
                    version = v;
                if (ok && version >= 17 && (ok = lefields::Get(iload, m)))
                    mode = m;
                if (ok && version >= 19 && (ok = lefields::Get(iload, colorOn)))
                    colorList.enabled = colorOn;
                if (ok && version >= 19 && (ok = lefields::Get(iload, alphaOn)))
                    alphaList.enabled = alphaOn;
                break;
            }
            case kColorKeyChunk: {
                keysRead = true;
                float x = 0.0f;
                ok = lefields::Get(iload, x);
                GradientColorNode *key = ok ? CreateColorKey(x) : nullptr;
                if (key) {
                    int32_t type = 0, id = 0;
                    ok = lefields::Get(iload, type) && lefields::Get(iload, id) && lefields::Get(iload, key->inTan) &&
                         lefields::Get(iload, key->outTan) && lefields::Get(iload, key->r) &&
                         lefields::Get(iload, key->g) && lefields::Get(iload, key->b) &&
                         (version < 18 || lefields::Get(iload, key->multiplier));
                    key->type = type, key->id = id;
                }
                break;
            }
            case kAlphaKeyChunk: {
                keysRead = true;
                float x = 0.0f;
                ok = lefields::Get(iload, x);
                GradientAlphaNode *key = ok ? CreateAlphaKey(x) : nullptr;
                if (key) {
                    int32_t type = 0, id = 0;
                    ok = lefields::Get(iload, type) && lefields::Get(iload, id) && lefields::Get(iload, key->inTan) &&
                         lefields::Get(iload, key->outTan) && lefields::Get(iload, key->alpha) &&
                         (version < 18 || lefields::Get(iload, key->multiplier));
                    key->type = type, key->id = id;
                }
                break;
            }
            default:
                break;
        }
        IOResult closed = iload->CloseChunk();
        if (!ok)
            return IO_ERROR;
        if (closed != IO_OK)
            return closed;
    }
    if (res != IO_END)
        return res;
    if (!(mode & GRADIENT_COLOR))
        colorList.enabled = 0;
    if (!(mode & GRADIENT_ALPHA))
        alphaList.enabled = 0;
    return IO_OK;
}

// ---- track view

int AColorGradient::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                               DWORD flags) {
    for (int i = 0; i <= 50; ++i) {
        int x = 4 - scroll + i;
        float p = float(i) * 0.02f;
        Color c = colorList.enabled ? GetColor(p) : Color(1.0f, 1.0f, 1.0f);
        float a = alphaList.enabled ? GetAlpha(p) : 1.0f;
        auto byte = [a](float v) { return BYTE(int(v * a * 255.0f) & 0xFF); };
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(byte(c.r), byte(c.g), byte(c.b)));
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, x, rcTrack.top, nullptr);
        LineTo(hdc, x, rcTrack.bottom);
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
    return 1;
}
