// Parameter maps: the binding of a rollup page's or dialog's controls to the
// parameters of a parameter array.
//
// A plug-in describes its controls as a static, null-terminated table of
// ParamItemDesc rows; each row owns one ParamMapItem of a control kind. A
// ParamMap clones the rows, so each map works on items of its own, routes its
// window's messages to them and calls the plug-in's procedures. The
// ParamMapManager keeps every map grouped by its array, so a value changed in
// one map is shown at once in every other map of the same array; it follows
// the host's time and animate state and redraws the viewports on request.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <type_traits>

#include "host/control.h"
#include "host/custcont.h"
#include "host/iparamb.h"
#include "host/maths.h"
#include "vantor/interface/PageHost.h"
#include "vantor/core/api.h"

class ParamMap;
class ParamMapItem;
class ParamMapManager;
class Interface;
class IRendParams;
class IMtlParams;

// Codes sent to the user procedures.
enum : UINT {
    PMC_TIME_SET = 2024,       // the map's time was set
    PMC_MAPPED = 2025,         // values were copied into the controls
    PMC_USER_CHANGE = 2026,    // the user changed a value
    PMC_ITEM_MAPPED = 2027,    // one item showed its value (wParam pid)
    PMC_ITEM_REMAPPED = 2028,  // one item wrote the user's value (wParam pid)
    PMC_HELP = 2029,           // help was requested (wParam control id)
};

// Control-kind codes of the rows.
enum : int {
    PM_CHECKBOX = 1,
    PM_LISTBOX = 2,
    PM_COMBOBOX = 3,
    PM_EDITFLOAT = 4,
    PM_EDITINT = 5,
    PM_COLOR = 6,
    PM_RADIO = 7,
    PM_IMAGEBUTTON = 8,
    PM_GRADIENT = 9,
    PM_TEXMAP = 10,
    PM_EDITTIME = 11,
    PM_CUSTBUTTON = 12,
    PM_COLORTEXMAP = 13,
    PM_EDITPOINT3 = 14,
    PM_MATERIAL = 15,
    PM_EDITPERCENT = 16,
    PM_EDITANGLE = 17,
};

// Map kinds: which host object holds the map's page.
enum : USHORT { PMK_CORE = 1, PMK_MTL = 2, PMK_REND = 3, PMK_PREVIEW = 4 };
// Window types.
enum : int { PMW_ROLLUP = 1, PMW_NONE = 2, PMW_DIALOG = 3, PMW_HOOK = 4 };

// A plug-in's object that hears what its map's window hears.
class ParamMapUserDlg {
public:
    virtual BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void DeleteThis() = 0;

protected:
    ~ParamMapUserDlg() {}
};

typedef int (*ParamMapValItemProc)(ParamMapItem *item);
typedef int (*ParamMapUserDlgProc)(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
typedef int (*ParamMapUserValProc)(ParamMap *map, int code);

class ParameterBlock;

// One parameter bound to one control (and, optionally, a static button).
class VANTOR_API ParamMapItem {
public:
    ParamMapItem(int pid, int animatable, int controlId, int staticId);
    virtual ~ParamMapItem();
    ParamMapItem(const ParamMapItem &) = delete;
    ParamMapItem &operator=(const ParamMapItem &) = delete;

    virtual int create(HWND hDlg);
    virtual void destroy();
    virtual void map() = 0;
    virtual void remap() = 0;
    virtual int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void setParamMap(ParamMap *m);
    virtual ParamMap *getParamMap() { return pmap; }
    virtual IParamArray *getIPBlock() { return pmap ? pblock : nullptr; }
    virtual void setValItemProc(ParamMapValItemProc p);
    virtual void unsetValItemProc() { valProc = nullptr; }
    virtual void setTime(TimeValue t);
    virtual TimeValue getTime() { return time; }
    virtual int isKeyAtTime(TimeValue t);
    virtual int getPID() { return pid; }
    virtual void enable();
    virtual void disable();
    virtual int isEnabled() { return enabled; }
    virtual void activate(int on);
    virtual int isActive() { return active; }
    virtual void paintFrame(HDC hdc);
    virtual void setRedraw(int on) { redraw = on; }
    virtual void UpdateName() {}
    virtual ParamMapItem *Clone() = 0;

    void setUserDlg(ParamMapUserDlg *dlg) { userDlg = dlg; }
    int getKeyState() const { return keyState; }
    void setKeyState(int k) { keyState = k; }
    int isAnimatable() const { return animatable; }
    int isBusy() const { return busy; }
    int getControlId() const { return controlId; }
    int getStaticId() const { return staticId; }
    const RECT &getFrame() const { return frame; }
    HWND getDlgWnd() const { return hDlg; }
    const Interval &getValidity() const { return validity; }

protected:
    // Enables or disables the item's own controls (the kinds with host
    // controls override it).
    virtual void enableControls(BOOL on);
    void measureFrame(const int *ids, int count);
    // The bound array as the library's parameter block; null for another kind
    // of array. Static membership lives only in parameter blocks.
    ParameterBlock *getBlock();
    void setupStatic();
    void showStatic();
    int staticProc(WPARAM wParam);
    void setStaticEnabled(BOOL on);
    // The tail of every map and remap: value procedure, 2027 or 2028, redraw.
    void mapTail();
    void remapTail();
    // remap, told to the other maps of the block, with the busy flag set.
    void userRemap();
    // The parameter into v, valid from FOREVER on; v into the parameter, read
    // back while animating (the stored value is the one at the time).
    template <class T>
    void readValue(T &v);
    template <class T>
    void writeValue(T &v);
    // The messages of the spinner kinds: n spinners with their edit fields.
    int spinnerProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam, const int *spins, const int *edits, int n);

    RECT frame;
    int redraw = 0;
    int animatable;
    int busy = 0;
    int enabled = 1;
    int active = 1;
    int keyState = -1;
    ParamMap *pmap = nullptr;
    Interval validity;
    TimeValue time = 0;
    HWND hDlg = nullptr;
    IParamArray *pblock = nullptr;
    int pid;
    int controlId;
    int staticId;
    ParamMapValItemProc valProc = nullptr;
    ParamMapUserDlg *userDlg = nullptr;
};

// Check box (kind 1).
class VANTOR_API CheckBoxMap : public ParamMapItem {
public:
    CheckBoxMap(int pid, int animatable, int controlId, int staticId);
    int create(HWND hDlg) override;
    void map() override;
    void remap() override;
    ParamMapItem *Clone() override;
    int value = 0;
};

// List box (kind 2) and combo box (kind 3): the strings are copied.
class VANTOR_API ListBoxMap : public ParamMapItem {
public:
    ListBoxMap(int pid, int animatable, int controlId, int staticId, int count, char **strings);
    ~ListBoxMap() override;
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    int value = 0;

protected:
    virtual bool combo() const { return false; }
    int count;
    char **strings;
    HWND hList = nullptr;
};

class VANTOR_API ComboBoxMap : public ListBoxMap {
public:
    ComboBoxMap(int pid, int animatable, int controlId, int staticId, int count, char **strings);
    ParamMapItem *Clone() override;

protected:
    bool combo() const override { return true; }
};

// What the kinds with one edit field and its host spinner share: the
// spinner's making, enabling, release and messages.
class VANTOR_API SpinnerMapItem : public ParamMapItem {
public:
    SpinnerMapItem(int pid, int animatable, int editId, int spinnerId, int staticId);
    int create(HWND hDlg) override;
    void destroy() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ISpinnerControl *getSpinner() { return spin; }

protected:
    void enableControls(BOOL on) override;
    // The spinner of the kind on the dialog's edit field and spinner.
    virtual ISpinnerControl *makeSpinner(HWND hDlg) = 0;
    int spinnerId;
    ISpinnerControl *spin = nullptr;
};

// Edit field with a float spinner (kind 4); the percent (16) and angle (17)
// kinds show the value scaled and write it back unscaled.
class VANTOR_API EditFloatMap : public SpinnerMapItem {
public:
    EditFloatMap(int pid, int animatable, int editId, int spinnerId, int staticId, float min, float max, float scale);
    void map() override;
    void remap() override;
    ParamMapItem *Clone() override;
    float value = 0.0f;

protected:
    ISpinnerControl *makeSpinner(HWND hDlg) override;
    // Factors from the stored value to the shown one and back.
    virtual float toShown() const { return 1.0f; }
    virtual float toStored() const { return 1.0f; }
    float min, max, scale;
};

class VANTOR_API EditPercentMap : public EditFloatMap {
public:
    using EditFloatMap::EditFloatMap;
    ParamMapItem *Clone() override;

protected:
    float toShown() const override { return 100.0f; }
    float toStored() const override { return 0.0099999998f; }
};

class VANTOR_API EditAngleMap : public EditFloatMap {
public:
    using EditFloatMap::EditFloatMap;
    ParamMapItem *Clone() override;

protected:
    float toShown() const override { return 57.29578f; }
    float toStored() const override { return 0.017453292f; }
};

// Edit field with an integer spinner (kind 5); the time kind (11) shows frames
// of a parameter held in ticks.
class VANTOR_API EditIntMap : public SpinnerMapItem {
public:
    EditIntMap(int pid, int animatable, int editId, int spinnerId, int staticId, int min, int max);
    void map() override;
    void remap() override;
    ParamMapItem *Clone() override;
    int value = 0;

protected:
    ISpinnerControl *makeSpinner(HWND hDlg) override;
    virtual int unit() const { return 1; }
    int min, max;
};

class VANTOR_API EditTimeMap : public EditIntMap {
public:
    using EditIntMap::EditIntMap;
    ParamMapItem *Clone() override;

protected:
    int unit() const override;
};

// Three edit fields with spinners showing one Point3 (kind 14).
class VANTOR_API EditPoint3Map : public ParamMapItem {
public:
    EditPoint3Map(int pid, int animatable, int staticId, int editX, int spinX, int editY, int spinY, int editZ,
                  int spinZ, Point3 min, Point3 max, float scale);
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    Point3 value;

protected:
    void enableControls(BOOL on) override;
    int edits[3], spins[3];
    Point3 min, max;
    float scale;
    ISpinnerControl *spin[3] = {nullptr, nullptr, nullptr};
};

// Host colour swatch (kind 6): red, green, blue in a Point3.
class VANTOR_API ColorMap : public ParamMapItem {
public:
    ColorMap(int pid, int animatable, int controlId, int staticId);
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    IColorSwatch *getSwatch() { return swatch; }
    float r = 0, g = 0, b = 0;
    COLORREF shown = 0;

protected:
    void enableControls(BOOL on) override;
    IColorSwatch *swatch = nullptr;
};

// Two or more radio buttons: the value is the index of the checked one (kind 7).
class VANTOR_API RadioMap : public ParamMapItem {
public:
    RadioMap(int pid, int animatable, int count, int *ids, int staticId);
    RadioMap(int pid, int animatable, int id1, int id2, int staticId);
    RadioMap(int pid, int animatable, int id1, int id2, int id3, int staticId);
    ~RadioMap() override;
    int create(HWND hDlg) override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    int value = 0;

protected:
    void enableControls(BOOL on) override;
    int count;
    int *ids;
};

class AColorGradient;

// A "GradientControl" showing a gradient parameter of a parameter block (kind
// 9). Each key edit in the control is applied to the block's gradient one by
// one. The gradient is looked up in the block at every use, never kept: a
// static switch gives the parameter another gradient and frees the old one.
class VANTOR_API GradientMap : public ParamMapItem {
public:
    GradientMap(int pid, int animatable, int controlId, int staticId);
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    HWND getControl() { return hCtrl; }
    // The block's gradient of the item's pid now; null without one.
    AColorGradient *getGradient();

protected:
    // Applies one event of the control to the gradient; false for codes that change nothing.
    bool applyKeyEvent(AColorGradient *g, int code, LPARAM lParam);
    HWND hCtrl = nullptr;
};

// Host custom button with up to three images, a check button (kind 8). The
// image list is made at construction; its bitmaps are loaded from the map's
// module on the first create.
class VANTOR_API ImageButtonMap : public ParamMapItem {
public:
    ImageButtonMap(int pid, int animatable, int buttonId, int staticId, int width, int height, const char *text, int b1,
                   int b2, int b3, int b4, int b5, int b6);
    ~ImageButtonMap() override;
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    ParamMapItem *Clone() override;
    ICustButton *getButton() { return button; }
    int value = 0;

protected:
    void enableControls(BOOL on) override;
    int width, height;
    char *text;
    int bmps[6];
    HIMAGELIST images = nullptr;
    int imageCount = 0, masks = 0;
    int unloaded = 1;
    ICustButton *button = nullptr;
};

// The library's "CustomButton" as a check button (kind 12).
class VANTOR_API CustButtonMap : public ParamMapItem {
public:
    CustButtonMap(int pid, int animatable, int buttonId, int staticId, int width, int height, int bmp1, int bmp2,
                  int bmp3, int bmp4, const char *text);
    ~CustButtonMap() override;
    int create(HWND hDlg) override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    int value = 0;

protected:
    int width, height;
    int bmps[4];
    char *text;
    HIMAGELIST images = nullptr;
    int unloaded = 1;
};

// A row of a control table: owns one item, or none (a null row ends a table).
class VANTOR_API ParamItemDesc {
public:
    ParamItemDesc() {}
    explicit ParamItemDesc(int) {}
    ParamItemDesc(int kind, int pid, int animatable, int controlId);
    ParamItemDesc(int kind, int pid, int animatable, int controlId, int staticId);
    // The spinner forms take their limits as written: a float kind builds a
    // float spinner even when its limits and scale are whole numbers, an int
    // kind takes them as ints.
    template <class A, class B, class C,
              class = std::enable_if_t<std::is_arithmetic<A>::value && std::is_arithmetic<B>::value &&
                                       std::is_arithmetic<C>::value>>
    ParamItemDesc(int kind, int pid, int animatable, int a, int b, A c, B d, C e) {
        spinner(kind, pid, animatable, a, b, double(c), double(d), double(e), 0, false, 4725);
    }
    template <class A, class B, class C,
              class = std::enable_if_t<std::is_arithmetic<A>::value && std::is_arithmetic<B>::value &&
                                       std::is_arithmetic<C>::value>>
    ParamItemDesc(int kind, int pid, int animatable, int a, int b, A c, B d, C e, int staticId) {
        spinner(kind, pid, animatable, a, b, double(c), double(d), double(e), staticId, true, 4734);
    }
    // Four ints: editId, spinnerId, min, max of an int or time spinner; three
    // radio button ids and a static button id.
    ParamItemDesc(int kind, int pid, int animatable, int a, int b, int c, int d);
    ParamItemDesc(int kind, int pid, int animatable, int id1, int id2, int staticId);
    ParamItemDesc(int kind, int pid, int animatable, int count, int *ids, int staticId);
    ParamItemDesc(int kind, int pid, int animatable, int controlId, int count, char **strings, int staticId);
    ParamItemDesc(int kind, int pid, int animatable, int editX, int spinX, int editY, int spinY, int editZ, int spinZ,
                  Point3 min, Point3 max, float scale, int staticId);
    // The button kinds: kind 8 (c button, d width, e height, f..o bitmaps) and
    // kind 12 (c button, d width, e height, f g h l bitmaps).
    ParamItemDesc(int kind, int pid, int animatable, int c, int d, int e, const char *text, int f, int g, int h, int l,
                  int m, int o, int staticId);
    // A text-only image button, whatever the kind.
    ParamItemDesc(int kind, int pid, int animatable, int buttonId, const char *text);
    ParamItemDesc(int kind, int pid, int animatable, int buttonId, int staticId, int width, int height, int bmp1,
                  int bmp2, int bmp3, int bmp4, const char *text);
    ~ParamItemDesc();
    ParamItemDesc(const ParamItemDesc &) = delete;
    ParamItemDesc &operator=(const ParamItemDesc &) = delete;

    ParamItemDesc *Clone();
    ParamMapItem *item = nullptr;

private:
    void spinner(int kind, int pid, int animatable, int a, int b, double c, double d, double e, int staticId,
                 bool withStatic, int line);
};

// The node of a map in its array's entry, and the entry per array.
struct VANTOR_API mapNode {
    mapNode *prev = nullptr, *next = nullptr;
    ParamMap *map = nullptr;
};
struct VANTOR_API mappingNode {
    mappingNode *prev = nullptr, *next = nullptr;
    IParamArray *pblock = nullptr;
    mapNode *head = nullptr, *tail = nullptr;
};

// The record a map keeps as its window's user value.
struct PMWindowLink {
    PMWindowLink *outer = nullptr;
    LONG_PTR prevUser = 0;
    ParamMap *map = nullptr;
};

class VANTOR_API ParamMap {
public:
    int setIPBlock(IParamArray *pb);
    IParamArray *getIPBlock() { return mapping ? mapping->pblock : nullptr; }
    HINSTANCE getHInstance() { return hInst; }
    HWND getHWnd() { return hWnd; }
    TimeValue getTime();
    void setUserDlgProc(ParamMapUserDlgProc p);
    void unsetUserDlgProc();
    void setUserDlgClass(ParamMapUserDlg *dlg);
    void unsetUserDlgClass();
    void setUserValProc(ParamMapUserValProc p);
    void unsetUserValProc() { userValProc = nullptr; }
    void setValItemProc(int pid, ParamMapValItemProc p);
    void unsetValItemProc(int pid);
    void ScenePreviewRender(int on) { previewRender = on; }
    void ScenePreviewRenderPost(int on) { previewPost = on; }
    int IsScenePreviewRenderOn() { return previewRender; }
    int IsScenePreviewRenderPostOn() { return previewPost; }
    void setHelpFile(const char *file);
    void unsetHelpFile() { setHelpFile(nullptr); }
    void setTime(TimeValue t);
    void map();
    void map(int pid);
    void remap();
    void remap(int pid);
    void enable();
    void disable();
    void enable(int pid);
    void disable(int pid);
    void activate(int on);
    void activate(int pid, int on);
    int isActive();
    int isActive(int pid);
    int canStaticDisable(int pid, int staticId);
    void setAnimState(int state);
    void setRedraw(int on);
    void setRedraw(int pid, int on);
    void UpdateNames();
    void UpdateName(int pid);
    int helpRequest(int controlId);

    int numItems() const { return count; }
    ParamMapItem *getItem(int i) { return rows && i >= 0 && i < count ? rows[i]->item : nullptr; }
    ParamMapItem *findItem(int pid);
    ParamMapUserDlg *getUserDlgClass() { return userDlg; }

    static INT_PTR CALLBACK DlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    friend class ParamMapManager;
    ParamMap() {}
    ~ParamMap() {}
    INT_PTR dispatch(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool &handled);
    INT_PTR chain(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Asks the user procedure and object; 1 when one of them asked for a redraw.
    int tellUser(UINT msg, WPARAM wParam, LPARAM lParam);
    void tellValue(int code);
    // Stores whether the page is open into the open-state bit, when one is
    // configured and the map has a block and a window.
    void storeOpenState();

    HINSTANCE hInst = nullptr;
    HWND hWnd = nullptr;
    mappingNode *mapping = nullptr;
    mapNode *node = nullptr;
    PMWindowLink *link = nullptr;
    ParamItemDesc **rows = nullptr;
    int count = 0;
    int windowType = 0;
    DLGPROC prevProc = nullptr;
    ParamMapUserDlgProc userDlgProc = nullptr;
    ParamMapUserValProc userValProc = nullptr;
    ParamMapUserDlg *userDlg = nullptr;
    PageHost *pageHost = nullptr;
    USHORT kind = 0;
    char *helpFile = nullptr;
    int previewRender = 0, previewPost = 0;
    int statePid = -1, stateIndex = -1, stateBit = -1;
    int initialising = 1;
};

class VANTOR_API ParamMapManager {
public:
    ParamMapManager();
    ~ParamMapManager();
    ParamMapManager(const ParamMapManager &) = delete;
    ParamMapManager &operator=(const ParamMapManager &) = delete;

    // The map's page or dialog comes from host (none when null), which the map
    // keeps until it is destroyed and then releases (PageHost::DeleteThis);
    // when no map is made, host is released at once.
    ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, PageHost *host, HINSTANCE hInst,
                             const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags, USHORT kind,
                             int pid = -1, int index = -1, int bit = -1);
    ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, PageHost *host, HINSTANCE hInst,
                             HWND hDlg, USHORT kind);
    void DestroyParamMap(ParamMap *m);
    void RedrawViews(TimeValue t);
    void setAnimState(int state);
    int getAnimState() { return animState; }
    void setTime(TimeValue t);
    TimeValue getTime() { return time; }
    void enable(IParamArray *pb, int pid);
    void disable(IParamArray *pb, int pid);
    void activate(IParamArray *pb, int pid, int on);
    int canStaticDisable(int pid, int staticId);
    int helpRequest(HWND hWnd);
    int checkPMPointer(ParamMap *m);
    HIMAGELIST GetImageList() { return images; }
    mappingNode *getMapping(IParamArray *pb);
    int setMapping(mapNode *n, IParamArray *pb);
    void notifyRemap(ParamMap *m);
    void notifyRemap(ParamMap *m, int pid);
    void notifyRemap(IParamArray *pb, int pid);
    void notifyRemap(IParamArray *pb);
    ParamMap *getParamMap(HWND hWnd);

    // The scene preview's answers to a map's values: a map whose preview flags
    // are set passes its value codes to them (the preview sets them when it is
    // built; until then nothing is called).
    typedef BOOL (*PreviewProc)(ParamMap *map, int code);
    static void SetPreviewProcs(PreviewProc render, PreviewProc post);
    // Passes code to the preview procedures that m's flags ask for.
    static void tellPreview(ParamMap *m, int code);

    // Counts rows up to the first null row.
    static int CountRows(ParamItemDesc *rows);

private:
    friend class ParamMap;
    void leaveMapping(mapNode *n);
    // The listed map whose window record rec is; null for none.
    ParamMap *mapOfRecord(PMWindowLink *rec);
    void makeImages();
    template <class F>
    void eachMap(F f);

    mappingNode *head = nullptr, *tail = nullptr;
    int animState = 0;
    ParamMap *cache = nullptr;
    HIMAGELIST images = nullptr;
    TimeValue time = 0;
    Interface *ip = nullptr;
    class Hooks;
    Hooks *hooks = nullptr;
};

VANTOR_API ParamMapManager *GetParamMapManager();

template <class T>
void ParamMapItem::readValue(T &v) {
    validity = FOREVER;
    pblock->GetValue(pid, time, v, validity);
}

template <class T>
void ParamMapItem::writeValue(T &v) {
    pblock->SetValue(pid, time, v);
    if (GetParamMapManager()->getAnimState())
        readValue(v);
}

VANTOR_API ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst,
                                    const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateParamMap(ParamItemDesc *rows, IParamArray *pb, HINSTANCE hInst, const char *dlgTemplate,
                                    const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst,
                                    const char *dlgTemplate, const char *title, ULONG rollupFlags, int pid, int index,
                                    int bit);
VANTOR_API ParamMap *CreateParamMap(ParamItemDesc *rows, int count, IParamArray *pb, HINSTANCE hInst, HWND hDlg);
VANTOR_API ParamMap *CreateParamMap(ParamItemDesc *rows, IParamArray *pb, HINSTANCE hInst, HWND hDlg);
VANTOR_API ParamMap *CreateCPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, Interface *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateCPParamMap(ParamItemDesc *rows, IParamArray *pb, Interface *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateCPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, Interface *ip, HINSTANCE hInst,
                                      HWND hDlg);
VANTOR_API ParamMap *CreateRPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IRendParams *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateRPParamMap(ParamItemDesc *rows, IParamArray *pb, IRendParams *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateMPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateMPParamMap(ParamItemDesc *rows, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateMPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, IMtlParams *ip, HINSTANCE hInst,
                                      HWND hDlg);
VANTOR_API void DestroyParamMap(ParamMap *m);

// The map and material button kinds, for the code that names them.
#include "vantor/interface/ParamMapMtlButtons.h"
