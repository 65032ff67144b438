#include "vantor/interface/GradientFiles.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "host/lefields.h"
#include "host/maths.h"
#include "vantor/core/SafeFile.h"
#include "vantor/interface/GradientControlState.h"
#include "vantor/core/GradientKeyList.h"

namespace {

// ---- writing

bool WritePart(FILE *f, GradientList *list, uint32_t tag, bool color) {
    uint32_t count = 0;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        ++count;
    if (!lefields::Put<uint32_t>(f, tag) || !lefields::Put<uint32_t>(f, count) ||
        !lefields::Put<int32_t>(f, list->enabled) || !lefields::Put<float>(f, list->factor))
        return false;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k)) {
        if (!lefields::Put<float>(f, k->position) || !lefields::Put<int32_t>(f, k->type) ||
            !lefields::Put<int32_t>(f, k->id) || !lefields::Put<float>(f, k->inTan) ||
            !lefields::Put<float>(f, k->outTan) || !lefields::Put<float>(f, k->multiplier))
            return false;
        if (color) {
            Color c = KeyColor(k);
            if (!lefields::Put<float>(f, c.r) || !lefields::Put<float>(f, c.g) || !lefields::Put<float>(f, c.b))
                return false;
        } else if (!lefields::Put<float>(f, KeyAlpha(k))) {
            return false;
        }
    }
    return true;
}

// ---- reading: a whole file into these records first

struct FileKey {
    float position;
    int32_t type, id;
    float inTan, outTan, multiplier;
    float value[3];
};

struct FilePart {
    bool present = false;
    int32_t enabled = 1;
    float factor = 1.0f;
    std::vector<FileKey> keys;
};

bool InUnitRange(float p) {
    return p >= 0.0f && p <= 1.0f;
}

// Sizes a list for n records without throwing; false when memory runs out.
template <class T>
bool Reserve(std::vector<T> &list, size_t n) {
    try {
        list.resize(n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool ReadPart(FILE *f, uint32_t bit, int values, FilePart &part) {
    uint32_t tag;
    if (!lefields::Get(f, tag))
        return false;
    if (!(tag & bit))
        return true;  // an empty part
    uint32_t count;
    if (!lefields::Get(f, count) || !lefields::Get(f, part.enabled) || !lefields::Get(f, part.factor))
        return false;
    if (count > kMaxGradientFileKeys || !IsFinite(part.factor))
        return false;
    part.present = true;
    if (!Reserve(part.keys, count))
        return false;
    for (FileKey &k : part.keys) {
        if (!lefields::Get(f, k.position) || !lefields::Get(f, k.type) || !lefields::Get(f, k.id) ||
            !lefields::Get(f, k.inTan) || !lefields::Get(f, k.outTan) || !lefields::Get(f, k.multiplier))
            return false;
        for (int i = 0; i < values; ++i)
            if (!lefields::Get(f, k.value[i]))
                return false;
        if (!InUnitRange(k.position) || !IsFinite(k.inTan) || !IsFinite(k.outTan) || !IsFinite(k.multiplier))
            return false;
        for (int i = 0; i < values; ++i)
            if (!IsFinite(k.value[i]))
                return false;
    }
    return true;
}

// The keys a list held before a file's keys are made in it: put back when
// not every key of the file could be made (without memory), so a failed
// load leaves the control as it was; let go of once all were made.
class HeldKeys {
public:
    // A null list holds nothing and changes nothing.
    explicit HeldKeys(GradientList *list) : list(list) {
        InitGradientList(&old);
        if (!list)
            return;
        ListTake(&old, list);
        old.factor = list->factor;
    }
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;
    ~HeldKeys() {
        if (!list || kept)
            return;
        ListDeleteKeys(list);
        ListTake(list, &old);
        list->factor = old.factor;
    }
    // Lets the held keys go, each forgotten by the controls that select it.
    void Keep() {
        kept = true;
        if (list)
            DeleteKeys(&old);
    }

private:
    GradientList *list;
    GradientList old;
    bool kept = false;
};

// The keys of a part, each at its position as the control makes a new key
// there. They are made in the order of their positions (a file may list them
// in any order), so the ids they get, and the file a save writes, do not
// depend on the order of the file they came from. False when a key could
// not be made.
bool ApplyPart(GradientControlState *gc, const FilePart &part, bool color) {
    GradientList *list = color ? gc->colorList : gc->alphaList;
    list->enabled = part.enabled;
    list->factor = part.factor;
    std::vector<FileKey> keys = part.keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const FileKey &a, const FileKey &b) { return a.position < b.position; });
    for (const FileKey &k : keys) {
        GradientNode *key = color ? static_cast<GradientNode *>(CreateColorKey(gc, k.position))
                                  : static_cast<GradientNode *>(CreateAlphaKey(gc, k.position));
        if (!key)
            return false;  // out of memory
        key->type = k.type;
        key->inTan = k.inTan;
        key->outTan = k.outTan;
        key->multiplier = k.multiplier;
        if (color) {
            auto *c = static_cast<GradientColorNode *>(key);
            c->r = k.value[0], c->g = k.value[1], c->b = k.value[2];
        } else {
            static_cast<GradientAlphaNode *>(key)->alpha = k.value[0];
        }
    }
    return true;
}

// False for a bad file; else the parts word as read.
bool ReadGrd(GradientControlState *gc, FILE *f, uint32_t &parts) {
    uint32_t magic1, magic2, size;
    if (!lefields::Get(f, magic1) || !lefields::Get(f, magic2) || !lefields::Get(f, size))
        return false;
    if (magic1 != kGradientFileMagic1 || magic2 != kGradientFileMagic2 || size != kGradientFileHeaderSize)
        return false;
    if (!lefields::Get(f, parts))
        return false;
    FilePart color, alpha;
    if ((parts & 1) && !ReadPart(f, 1, 3, color))
        return false;
    if ((parts & 2) && !ReadPart(f, 2, 1, alpha))
        return false;
    bool applyColor = color.present && (gc->mode & GC_MODE_COLOR);
    bool applyAlpha = alpha.present && (gc->mode & GC_MODE_ALPHA);
    // Both parts are made, or neither list changes.
    HeldKeys heldColor(applyColor ? gc->colorList : nullptr), heldAlpha(applyAlpha ? gc->alphaList : nullptr);
    bool ok = (!applyColor || ApplyPart(gc, color, true)) && (!applyAlpha || ApplyPart(gc, alpha, false));
    if (!ok)
        return false;
    heldColor.Keep();
    heldAlpha.Keep();
    return true;
}

bool ReadIG(GradientControlState *gc, FILE *f) {
    if (!(gc->mode & GC_MODE_COLOR))
        return true;
    uint32_t n;
    if (!lefields::Get(f, n))
        return false;
    int32_t count = int32_t(n) > 0 ? int32_t(n) : 0;
    if (uint32_t(count) > kMaxGradientFileKeys)
        return false;
    struct Record {
        uint32_t p, r, g, b;
    };
    std::vector<Record> records;
    if (!Reserve(records, size_t(count)))
        return false;
    for (Record &rec : records)
        if (!lefields::Get(f, rec.p) || !lefields::Get(f, rec.r) || !lefields::Get(f, rec.g) ||
            !lefields::Get(f, rec.b))
            return false;
    // Made in the order of their positions, as the keys of a ".grd" file.
    auto at = [](const Record &rec) {
        float p = float(rec.p) * 0.0033222591f;
        return p > 1.0f ? 1.0f : p;
    };
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) { return at(a) < at(b); });
    HeldKeys held(gc->colorList);
    gc->colorList->enabled = 1;
    gc->colorList->factor = 1.0f;
    for (const Record &rec : records) {
        GradientColorNode *key = CreateColorKey(gc, at(rec));
        if (!key)
            return false;  // out of memory: the held keys go back
        key->r = float(rec.r) * 0.0039215689f;
        key->g = float(rec.g) * 0.0039215689f;
        key->b = float(rec.b) * 0.0039215689f;
    }
    held.Keep();
    return true;
}

}  // namespace

int WriteGradientFile(GradientControlState *gc, FILE *file) {
    uint32_t parts = gc->mode & 3;
    if (!lefields::Put<uint32_t>(file, kGradientFileMagic1) || !lefields::Put<uint32_t>(file, kGradientFileMagic2) ||
        !lefields::Put<uint32_t>(file, kGradientFileHeaderSize) || !lefields::Put<uint32_t>(file, parts))
        return 0;
    if ((gc->mode & GC_MODE_COLOR) && !WritePart(file, gc->colorList, 1, true))
        return 0;
    if ((gc->mode & GC_MODE_ALPHA) && !WritePart(file, gc->alphaList, 2, false))
        return 0;
    return 1;
}

int ReadGradientFile(GradientControlState *gc, FILE *file, int igFormat) {
    uint32_t parts = 1;
    if (!(igFormat ? ReadIG(gc, file) : ReadGrd(gc, file, parts)))
        return 0;
    int result = int(parts);
    // A file without parts is refused: it leaves the control as it was.
    if (!(parts & 3))
        return 0;
    // A file read: the control starts afresh with it.
    gc->selection.ZeroCount();
    UpdateAttached(gc);
    Redraw(gc);
    RefreshSharers(gc);
    if (!IsLive(gc))
        return result;
    MakeCurrent(gc);
    if (HWND dialog = KeyDialogShowing(gc))
        ReattachKeyDialog(dialog, gc);
    return result;
}

int SaveGradientFile(GradientControlState *gc, const char *path) {
    if (!path)
        return 0;
    // The old file stays until the new one is whole.
    SafeFile out;
    FILE *f = out.Open(path);
    if (!f)
        return 0;
    if (!WriteGradientFile(gc, f) || std::fflush(f) != 0) {
        out.Abandon();
        return 0;
    }
    return out.Commit() ? 1 : 0;
}

int LoadGradientFile(GradientControlState *gc, const char *path) {
    if (!path)
        return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    size_t n = std::strlen(path);
    int ig = n >= 4 && lstrcmpiA(path + n - 3, ".IG") == 0;
    int result = ReadGradientFile(gc, f, ig);
    std::fclose(f);
    return result;
}
