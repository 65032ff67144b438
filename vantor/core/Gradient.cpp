/*
 * Keeps a gradient as two separate key lists, one for colour and one for alpha, over the range
 * start to end, and evaluates, edits, copies, saves, loads and draws them. The mode bits decide
 * which list takes part, and evaluation also asks the list's own enabled switch. GetValue,
 * SetValue and Clone share CloneData, which reads mode and so needs it set first. Load fills a
 * separate gradient through LoadChunks and takes its lists over only on success.
 */
#include "vantor/core/Gradient.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "host/chunkfields.h"
#include "host/lefields.h"

namespace {

// These ids are stored in files. The loader passes over ids it does not know, so changing one
// would silently drop that data from gradients already saved.
constexpr USHORT kHeaderChunk = 0x3F9;
constexpr USHORT kColorKeyChunk = 0x3FA;
constexpr USHORT kAlphaKeyChunk = 0x3FB;

// The cast is unchecked, so the node must come from a colour list.
GradientColorNode *ColorKey(GradientNode *n) {
    return static_cast<GradientColorNode *>(n);
}
GradientAlphaNode *AlphaKey(GradientNode *n) {
    return static_cast<GradientAlphaNode *>(n);
}

}  // namespace

AColorGradient::AColorGradient() : AColorGradient(GRADIENT_DEFAULT_MODE) {}

// The list switches start out following the mode bits. They can differ later, because a file
// header stores them separately.
AColorGradient::AColorGradient(unsigned m) : mode(m) {
    InitGradientList(&colorList);
    InitGradientList(&alphaList);
    colorList.enabled = (mode & GRADIENT_COLOR) != 0;
    alphaList.enabled = (mode & GRADIENT_ALPHA) != 0;
}

// The cast moves the pointer to the IKeyedColors base before it becomes void *, so the caller has
// to cast it back to exactly that type.
void *AColorGradient::GetInterface(ULONG id) {
    return id == I_KEYEDCOLORS ? static_cast<IKeyedColors *>(this) : Parameter::GetInterface(id);
}

AColorGradient::~AColorGradient() {
    ListDeleteKeys(&colorList);
    ListDeleteKeys(&alphaList);
}

// The keys stay in their lists, so clearing a bit and setting it again brings the part back.
// Switches set by a load are overwritten here.
int AColorGradient::SetMode(unsigned m) {
    mode = m;
    colorList.enabled = (mode & GRADIENT_COLOR) != 0;
    alphaList.enabled = (mode & GRADIENT_ALPHA) != 0;
    return 1;
}

// ---- evaluation

Color AColorGradient::GetColor(float x) {
    // A part that is off reads as white, and as 1.0 in GetAlpha, so multiplying by it changes
    // nothing.
    if (!(mode & GRADIENT_COLOR) || !colorList.enabled)
        return Color(1.0f, 1.0f, 1.0f);
    // A key's own value stands unclamped.
    GradientNode *exact;
    Color c = ListColor(&colorList, x, start, end, &exact);
    // SetColor clamps what it stores, but a key loaded from a file keeps the file's value and is
    // returned here as it is.
    return exact ? c : ClampColor(c);
}

float AColorGradient::GetAlpha(float x) {
    if (!(mode & GRADIENT_ALPHA) || !alphaList.enabled)
        return 1.0f;
    GradientNode *exact;
    float a = ListAlpha(&alphaList, x, start, end, &exact);
    return exact ? a : ClampAlpha(a);
}

AColor AColorGradient::GetAColor(float x) {
    return AColor(GetColor(x), GetAlpha(x));
}

// The argument's type picks the overload: GetColor(1) looks for the key with id 1, GetColor(1.0f)
// evaluates position 1. An unknown id gives white, just like a part that is off, so the result
// alone does not tell the two apart.
Color AColorGradient::GetColor(int id) {
    GradientNode *key = (mode & GRADIENT_COLOR) && colorList.enabled ? FindKeyID(&colorList, id) : nullptr;
    return key ? KeyColor(key) : Color(1.0f, 1.0f, 1.0f);
}

float AColorGradient::GetAlpha(int id) {
    GradientNode *key = (mode & GRADIENT_ALPHA) && alphaList.enabled ? FindKeyID(&alphaList, id) : nullptr;
    return key ? KeyAlpha(key) : 1.0f;
}

// ---- searches

int AColorGradient::NumColorKeysBeforeX(float x) {
    // The last argument picks the side of x. Neither mode nor the enabled switch is asked, so keys
    // of a part that is off are counted too.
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

// A new key takes the gradient's own value at x, evaluated before the key is in.
GradientColorNode *AColorGradient::CreateColorKey(float x) {
    if (!(mode & GRADIENT_COLOR) || !InRange(x))
        return nullptr;
    // When the mode bit is set but the list is switched off, GetColor gives white, and that is the
    // value passed for the new key.
    return ListCreateColorKey(&colorList, x, GetColor(x), start, end);
}

GradientAlphaNode *AColorGradient::CreateAlphaKey(float x) {
    if (!(mode & GRADIENT_ALPHA) || !InRange(x))
        return nullptr;
    return ListCreateAlphaKey(&alphaList, x, GetAlpha(x), start, end);
}

// The key is made with the evaluated colour and then gets c, clamped, in its place. SetAColor
// relies on a key already at x being reused here.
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

// Needs both parts to succeed. With only the colour bit set, SetColor succeeds, SetAlpha returns
// 0, the colour is put back and the result is 0.
int AColorGradient::SetAColor(float x, AColor c) {
    if (!(mode & (GRADIENT_ALPHA | GRADIENT_COLOR)))
        return 0;
    // The old colour must be read before SetColor overwrites it. Whether a key was there also
    // decides how a failure is undone below.
    GradientNode *existing = (mode & GRADIENT_COLOR) && InRange(x) ? FindKey(&colorList, x) : nullptr;
    Color old = existing ? KeyColor(existing) : Color();
    if (!SetColor(x, Color(c.r, c.g, c.b)))
        return 0;
    if (SetAlpha(x, c.a))
        return 1;
    // A key that was there before gets its old colour back; one made by this call is deleted
    // again.
    if (existing) {
        ColorKey(existing)->r = old.r, ColorKey(existing)->g = old.g, ColorKey(existing)->b = old.b;
    } else {
        DeleteColorKey(x);
    }
    return 0;
}

namespace {
// Deletes key (when there is one) from list: 1 when it did.
int DeleteFound(GradientList *list, GradientNode *key) {
    // Callers pass the result of a search straight in, so null means nothing was found and the
    // list stays untouched.
    if (!key)
        return 0;
    ListDeleteKey(list, key);
    return 1;
}
}  // namespace

int AColorGradient::DeleteColorKey(float x) {
    // The mode and range tests sit in the argument: a refused request arrives as null and returns
    // 0, like a position without a key.
    return DeleteFound(&colorList, (mode & GRADIENT_COLOR) && InRange(x) ? FindKey(&colorList, x) : nullptr);
}

int AColorGradient::DeleteAlphaKey(float x) {
    return DeleteFound(&alphaList, (mode & GRADIENT_ALPHA) && InRange(x) ? FindKey(&alphaList, x) : nullptr);
}

namespace {
// The key of a part by id, null when the part's mode bit is clear or no key has the id.
GradientNode *PartKey(unsigned mode, unsigned bit, GradientList *list, int id) {
    // The enabled switch is not asked, so keys of a list that is merely switched off can still be
    // edited by id, although evaluation ignores them.
    return (mode & bit) ? AColorGradient::FindKeyID(list, id) : nullptr;
}
}  // namespace

// Changes only the colour; position, tangents, type and multiplier of the key stay.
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
    // Both setters run before their results are combined. One part can therefore be changed
    // although the result is 0, and unlike in SetAColor nothing is put back.
    int color = SetColorKey(id, Color(c.r, c.g, c.b));
    int alpha = SetAlphaKey(id, c.a);
    return color && alpha;
}

namespace {
// A key's tangents (in, out) set from tan or read into it; 0 without a key or tan.
int KeyTan(GradientNode *key, float tan[2], bool set) {
    // An array parameter is really a pointer, so null has to be ruled out before tan is indexed.
    if (!key || !tan)
        return 0;
    if (set)
        key->inTan = tan[0], key->outTan = tan[1];
    else
        tan[0] = key->inTan, tan[1] = key->outTan;
    return 1;
}
// A key's interpolation type set from type or read into it; 0 without a key.
int KeyType(GradientNode *key, int &type, bool set) {
    // Without a key, type keeps the caller's value, so a getter's result must be checked before
    // type is used.
    if (!key)
        return 0;
    if (set)
        key->type = type;
    else
        type = key->type;
    return 1;
}
}  // namespace

int AColorGradient::SetColorKeyTan(int id, float tan[2]) {
    return KeyTan(PartKey(mode, GRADIENT_COLOR, &colorList, id), tan, true);
}
int AColorGradient::GetColorKeyTan(int id, float tan[2]) {
    return KeyTan(PartKey(mode, GRADIENT_COLOR, &colorList, id), tan, false);
}
int AColorGradient::SetAlphaKeyTan(int id, float tan[2]) {
    return KeyTan(PartKey(mode, GRADIENT_ALPHA, &alphaList, id), tan, true);
}
int AColorGradient::GetAlphaKeyTan(int id, float tan[2]) {
    return KeyTan(PartKey(mode, GRADIENT_ALPHA, &alphaList, id), tan, false);
}

int AColorGradient::SetColorKeyType(int id, int type) {
    // Here type is this method's own copy, which gives KeyType the variable its reference needs;
    // the caller's value is never touched.
    return KeyType(PartKey(mode, GRADIENT_COLOR, &colorList, id), type, true);
}
int AColorGradient::SetAlphaKeyType(int id, int type) {
    return KeyType(PartKey(mode, GRADIENT_ALPHA, &alphaList, id), type, true);
}
int AColorGradient::GetColorKeyType(int id, int &type) {
    return KeyType(PartKey(mode, GRADIENT_COLOR, &colorList, id), type, false);
}
int AColorGradient::GetAlphaKeyType(int id, int &type) {
    return KeyType(PartKey(mode, GRADIENT_ALPHA, &alphaList, id), type, false);
}

int AColorGradient::MoveKey(GradientList *list, GradientNode *key, float x) {
    return ListMoveKey(list, key, x, start, end);
}

int AColorGradient::MoveColorKey(int id, float x) {
    // An id that is not found, or a cleared mode bit, reaches ListMoveKey as a null key, so this
    // path relies on null being accepted there.
    return MoveKey(&colorList, PartKey(mode, GRADIENT_COLOR, &colorList, id), x);
}

int AColorGradient::MoveAlphaKey(int id, float x) {
    return MoveKey(&alphaList, PartKey(mode, GRADIENT_ALPHA, &alphaList, id), x);
}

int AColorGradient::MoveColorKey(GradientColorNode *key, float x) {
    // Only the mode bit is tested; the key itself must belong to this gradient's colour list.
    return (mode & GRADIENT_COLOR) ? MoveKey(&colorList, key, x) : 0;
}

int AColorGradient::MoveAlphaKey(GradientAlphaNode *key, float x) {
    return (mode & GRADIENT_ALPHA) ? MoveKey(&alphaList, key, x) : 0;
}

int AColorGradient::DeleteColorKey(int id) {
    return DeleteFound(&colorList, PartKey(mode, GRADIENT_COLOR, &colorList, id));
}

int AColorGradient::DeleteAlphaKey(int id) {
    return DeleteFound(&alphaList, PartKey(mode, GRADIENT_ALPHA, &alphaList, id));
}

// ---- whole lists

void AColorGradient::DeleteColorKeys() {
    // Works whatever the mode, so the keys of a part that is off can be cleared too.
    ListDeleteKeys(&colorList);
}
void AColorGradient::DeleteAlphaKeys() {
    ListDeleteKeys(&alphaList);
}

void AColorGradient::DeleteColorKey(GradientColorNode *key) {
    // Mode is not asked here either, and the key must be one of this gradient's own colour list.
    ListDeleteKey(&colorList, key);
}
void AColorGradient::DeleteAlphaKey(GradientAlphaNode *key) {
    ListDeleteKey(&alphaList, key);
}

void AColorGradient::FlipColorGradient() {
    ListFlip(&colorList);
}
void AColorGradient::FlipAlphaGradient() {
    ListFlip(&alphaList);
}

// A null list leaves that part's keys alone, unless mode leaves the part out: then it is emptied
// and switched off all the same.
int AColorGradient::CloneData(GradientList *color, GradientList *alpha) {
    struct Part {
        GradientList *from, *to;
        unsigned bit;
        // Colour and alpha nodes carry different values, so ListCopy is told the size of the node
        // type it handles.
        size_t size;
    } parts[] = {{color, &colorList, GRADIENT_COLOR, sizeof(GradientColorNode)},
                 {alpha, &alphaList, GRADIENT_ALPHA, sizeof(GradientAlphaNode)}};
    for (const Part &p : parts) {
        if (!(mode & p.bit)) {
            // A part the mode leaves out holds nothing and is off, as a load
            // of this gradient gives it: keys kept from before under such a
            // mode would be saved, and not come back.
            ListDeleteKeys(p.to);
            p.to->enabled = 0;
        } else if (p.from) {
            ListCopy(p.to, p.from, p.size);
        }
    }
    return 1;
}

// ---- value

int AColorGradient::GetValue(int type, TimeValue t, void *value, Interval &valid) {
    // The result does not depend on t, and valid is left as the caller set it.
    if (type != PARAM_GRADIENT || !value)
        return 0;
    // Nothing but type vouches for what value points to, so it must be the address of an
    // AColorGradient.
    auto *to = static_cast<AColorGradient *>(value);
    // Copying onto itself would make CloneData replace the very lists it reads from.
    if (to == this)
        return 1;
    // Mode goes first because CloneData decides by the target's mode. With only the colour bit
    // set, the target loses its alpha keys and its alpha list is switched off.
    to->mode = mode;
    to->start = start;
    to->end = end;
    to->CloneData(&colorList, &alphaList);
    return 1;
}

int AColorGradient::SetValue(int type, TimeValue t, void *value) {
    if (type != PARAM_GRADIENT || !value)
        return 0;
    // Setting is the source's GetValue with this gradient as the target, so both directions share
    // one copying path. The interval only fills the parameter.
    Interval valid = FOREVER;
    return static_cast<AColorGradient *>(value)->GetValue(PARAM_GRADIENT, t, this, valid);
}

Parameter *AColorGradient::Clone() {
    // Running out of memory gives null instead of an exception. The new gradient starts in the
    // default mode and must take this one's mode before CloneData reads it.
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
    // The current format number is written, not version, which keeps what the last load read. A
    // gradient loaded from an older file is thus saved in the current format.
    int32_t v = kGradientVersion;
    uint32_t m = mode;
    // Fixed-width copies keep the field sizes in the file independent of the member types.
    int32_t colorOn = colorList.enabled, alphaOn = alphaList.enabled;
    // After the first failed write the && chains skip all further ones, but chunks are still
    // opened and closed in pairs. The failure is reported at the end.
    bool ok = true;
    // The header has to come first: the loader refuses one that follows a key.
    isave->BeginChunk(kHeaderChunk);
    // This order must match the reads in LoadChunks.
    ok = ok && lefields::Put(isave, v) && lefields::Put(isave, start) && lefields::Put(isave, end) &&
         lefields::Put(isave, m) && lefields::Put(isave, colorOn) && lefields::Put(isave, alphaOn);
    isave->EndChunk();
    for (GradientNode *key = FirstKey(&colorList); key; key = FindNextKey(key)) {
        GradientColorNode *c = ColorKey(key);
        int32_t type = key->type, id = key->id;
        isave->BeginChunk(kColorKeyChunk);
        // The multiplier stands last. Key chunks before format 18 do not hold it, so the fields in
        // front of it have the same places in both.
        ok = ok && lefields::Put(isave, key->position) && lefields::Put(isave, type) && lefields::Put(isave, id) &&
             lefields::Put(isave, key->inTan) && lefields::Put(isave, key->outTan) && lefields::Put(isave, c->r) &&
             lefields::Put(isave, c->g) && lefields::Put(isave, c->b) && lefields::Put(isave, key->multiplier);
        isave->EndChunk();
    }
    for (GradientNode *key = FirstKey(&alphaList); key; key = FindNextKey(key)) {
        int32_t type = key->type, id = key->id;
        isave->BeginChunk(kAlphaKeyChunk);
        // The layout of a colour key with one value instead of three, which is the count
        // LoadChunks passes to readKey.
        ok = ok && lefields::Put(isave, key->position) && lefields::Put(isave, type) && lefields::Put(isave, id) &&
             lefields::Put(isave, key->inTan) && lefields::Put(isave, key->outTan) &&
             lefields::Put(isave, AlphaKey(key)->alpha) && lefields::Put(isave, key->multiplier);
        isave->EndChunk();
    }
    return ok ? IO_OK : IO_ERROR;
}

namespace {

// A key as its chunk holds it, read before it is made.
struct KeyRecord {
    float x;
    int32_t type, id;
    // For a colour key value holds red, green and blue; an alpha key uses only value[0].
    float inTan, outTan, value[3], multiplier;
};

// Makes the keys of records as making them one by one in the file's order
// would: a later key at the position of an earlier one takes it over. Sorted
// by position (the order of the file kept among keys of one position), each
// key goes after every key made before it, so none is searched for.
// False when a key could not be made (without memory).
template <class Make, class Fill>
bool MakeKeys(std::vector<KeyRecord> &records, Make make, Fill fill) {
    // The sort must be stable. Positions 0.5, 0.2, 0.5 become 0.2, 0.5, 0.5 with the two equal
    // ones still in file order, so the later one wins.
    std::stable_sort(records.begin(), records.end(), [](const KeyRecord &a, const KeyRecord &b) { return a.x < b.x; });
    GradientNode *key = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        const KeyRecord &r = records[i];
        // A record at the same position as the one before reuses its key and overwrites it below.
        // Positions 0.2, 0.5, 0.5 call make twice and leave two keys.
        if (!key || !(i > 0 && records[i - 1].x == r.x))
            key = make(r.x);
        // Keys made so far stay in the list; Load then drops the whole gradient they were made in.
        if (!key)
            return false;
        key->type = r.type, key->id = r.id, key->inTan = r.inTan, key->outTan = r.outTan;
        key->multiplier = r.multiplier;
        fill(key, r);
    }
    return true;
}

}  // namespace

IOResult AColorGradient::Load(AppLoad *iload) {
    // The chunks are read into a gradient of their own and taken over only
    // when all of them were read, so a bad file leaves this one as it was.
    AColorGradient loaded(mode);
    // A file may lack some of these values, as one before format 17 holds no mode. Starting from
    // this gradient's own values lets such fields come through unchanged.
    loaded.start = start;
    loaded.end = end;
    loaded.version = version;
    loaded.colorList.enabled = colorList.enabled;
    loaded.alphaList.enabled = alphaList.enabled;
    IOResult res = loaded.LoadChunks(iload);
    if (res != IO_OK)
        return res;
    // The range and mode are taken over together with the lists, because the keys were accepted
    // under them.
    start = loaded.start;
    end = loaded.end;
    version = loaded.version;
    mode = loaded.mode;
    struct Part {
        GradientList *from, *to;
    } parts[] = {{&loaded.colorList, &colorList}, {&loaded.alphaList, &alphaList}};
    for (const Part &p : parts)
        ListTake(p.to, p.from);
    return IO_OK;
}

// Load calls this on its temporary gradient, so the fields can be changed directly and a failure
// may stop halfway.
IOResult AColorGradient::LoadChunks(AppLoad *iload) {
    bool keysRead = false, headerRead = false;
    // Keys of a file that holds every field of them (format 18 on) are read
    // first and made once all are read: a file may hold them in any order,
    // and made one by one each would be searched for among those before it.
    std::vector<KeyRecord> colorKeys, alphaKeys;
    // Here values is the number of floats the part stores per key, 3 for colour and 1 for alpha.
    // False means a failed read or no memory and fails the load; a key outside the range counts as
    // read.
    auto readKey = [&](std::vector<KeyRecord> &into, int values) {
        // A key outside the range is left out, whatever follows its position.
        KeyRecord r = {};
        if (!lefields::Get(iload, r.x))
            return false;
        if (!InRange(r.x))
            return true;
        bool ok = lefields::Get(iload, r.type) && lefields::Get(iload, r.id) && lefields::Get(iload, r.inTan) &&
                  lefields::Get(iload, r.outTan);
        for (int v = 0; ok && v < values; ++v)
            ok = lefields::Get(iload, r.value[v]);
        if (!ok || !lefields::Get(iload, r.multiplier))
            return false;
        // The exception is turned into a failed read here, so it does not travel out through the
        // chunk walk.
        try {
            into.push_back(r);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    };
    IOResult res = chunkfields::WalkChunks(iload, [&](USHORT id) {
        bool ok = true;
        switch (id) {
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
                // The version is stored before the tests below because they decide by it what else
                // the header holds: format 16 has nothing more, 17 adds the mode, 19 also the two
                // switches.
                if (ok)
                    version = v;
                // The inner assignment keeps the read's result in ok, so mode changes only when
                // the read succeeded.
                if (ok && version >= 17 && (ok = lefields::Get(iload, m)))
                    mode = m;
                if (ok && version >= 19 && (ok = lefields::Get(iload, colorOn)))
                    colorList.enabled = colorOn;
                if (ok && version >= 19 && (ok = lefields::Get(iload, alphaOn)))
                    alphaList.enabled = alphaOn;
                break;
            }
            case kColorKeyChunk: {
                // Set even when the key is then left out, so a header after a skipped key is
                // refused as well.
                keysRead = true;
                // From format 18 on, keys are only collected here and made after the walk. When
                // the mode has no colour part the chunk's fields are not read and the chunk counts
                // as good.
                if (version >= 18) {
                    ok = !(mode & GRADIENT_COLOR) || readKey(colorKeys, 3);
                    break;
                }
                float x = 0.0f;
                ok = lefields::Get(iload, x);
                // As CreateColorKey, but the key takes the id its chunk holds
                // (read below) without a search for a free one.
                bool make = ok && (mode & GRADIENT_COLOR) && InRange(x);
                // GetColor(x) only supplies a starting value, since the reads below overwrite r, g
                // and b.
                GradientColorNode *key =
                    make ? ListCreateColorKeyWithID(&colorList, x, GetColor(x), 0, start, end) : nullptr;
                // A null key alone is no error, because a key outside the range or of a part that
                // is off is not wanted at all. Only a wanted key that could not be made fails the
                // load.
                if (make && !key)
                    ok = false;  // out of memory
                if (key) {
                    int32_t type = 0, id = 0;
                    // The fields are read straight into the key that is already in the list. A
                    // read that fails leaves it half filled, which does no harm because Load then
                    // discards this gradient. A key from before format 18 keeps the multiplier it
                    // was made with.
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
                // Handled like a colour key, but collected in a vector of its own, because each
                // list is sorted and made separately.
                if (version >= 18) {
                    ok = !(mode & GRADIENT_ALPHA) || readKey(alphaKeys, 1);
                    break;
                }
                float x = 0.0f;
                ok = lefields::Get(iload, x);
                bool make = ok && (mode & GRADIENT_ALPHA) && InRange(x);
                GradientAlphaNode *key =
                    make ? ListCreateAlphaKeyWithID(&alphaList, x, GetAlpha(x), 0, start, end) : nullptr;
                if (make && !key)
                    ok = false;  // out of memory
                if (key) {
                    int32_t type = 0, id = 0;
                    ok = lefields::Get(iload, type) && lefields::Get(iload, id) && lefields::Get(iload, key->inTan) &&
                         lefields::Get(iload, key->outTan) && lefields::Get(iload, key->alpha) &&
                         (version < 18 || lefields::Get(iload, key->multiplier));
                    key->type = type, key->id = id;
                }
                break;
            }
            // An unknown chunk does not fail the load.
            default:
                break;
        }
        return ok;
    });
    if (res != IO_OK)
        return res;
    // Reached only after every chunk was read well. Black, and 0 for alpha, are mere starting
    // values that the fill step overwrites at once, so the gradient is not evaluated for each key.
    bool made = MakeKeys(
        colorKeys,
        [&](float x) -> GradientNode * {
            return ListCreateColorKeyWithID(&colorList, x, Color(0, 0, 0), 0, start, end);
        },
        [](GradientNode *key, const KeyRecord &r) {
            auto *c = static_cast<GradientColorNode *>(key);
            c->r = r.value[0], c->g = r.value[1], c->b = r.value[2];
        });
    // The alpha keys are not attempted once a colour key has failed.
    made =
        made &&
        MakeKeys(
            alphaKeys,
            [&](float x) -> GradientNode * { return ListCreateAlphaKeyWithID(&alphaList, x, 0.0f, 0, start, end); },
            [](GradientNode *key, const KeyRecord &r) { static_cast<GradientAlphaNode *>(key)->alpha = r.value[0]; });
    if (!made)
        return IO_ERROR;
    // A header can switch on a list whose mode bit is clear. Turning it off here keeps the rule
    // CloneData follows too: a part the mode leaves out is off.
    if (!(mode & GRADIENT_COLOR))
        colorList.enabled = 0;
    if (!(mode & GRADIENT_ALPHA))
        alphaList.enabled = 0;
    return IO_OK;
}

// ---- track view

int AColorGradient::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                               DWORD flags) {
    // Draws 51 vertical lines side by side for positions 0.0 to 1.0 in steps of 0.02. With scroll
    // = 10, i = 25 lands at x = 4 - 10 + 25 = 19 and shows the gradient at 0.5.
    for (int i = 0; i <= 50; ++i) {
        int x = 4 - scroll + i;
        float p = float(i) * 0.02f;
        Color c = colorList.enabled ? GetColor(p) : Color(1.0f, 1.0f, 1.0f);
        float a = alphaList.enabled ? GetAlpha(p) : 1.0f;
        // Alpha is shown by darkening, as if the colour lay over black: v = 1.0 with a = 0.5 gives
        // 127.5, cut to 127.
        auto byte = [a](float v) { return BYTE(int(v * a * 255.0f) & 0xFF); };
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(byte(c.r), byte(c.g), byte(c.b)));
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, x, rcTrack.top, nullptr);
        // LineTo leaves out its end point, so the row at rcTrack.bottom itself is not drawn.
        LineTo(hdc, x, rcTrack.bottom);
        // The old pen goes back first, because a pen must not be deleted while it is selected into
        // a device context. Each pass frees its own pen, so none pile up.
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
    return 1;
}
