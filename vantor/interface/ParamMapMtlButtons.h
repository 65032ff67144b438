// A button showing the map or material of a parameter (its name, "NONE", or one
// letter), opening the host's browser on a click and switching the parameter's
// on flag on a right click; maps and materials are dragged between buttons
// through the buttons' drag-and-drop managers. Each item keeps a snapshot of
// what it shows, holding its own reference.
#pragma once

#include "vantor/core/ParamAccess.h"
#include "vantor/interface/Parammap.h"

class ParameterBlock;
class TexmapMap;
class ColorTexmapMap;
class MaterialMap;

// Drags the map of a TexmapMap or ColorTexmapMap (the one attached) and takes maps.
class VANTOR_API TexmapDADMgr : public DADMgr {
public:
    void SetTexmapMap(TexmapMap *m) { tmap = m, cmap = nullptr; }
    void SetTexmapMap(ColorTexmapMap *m) { cmap = m, tmap = nullptr; }
    SClass_ID GetDragType(HWND hwnd, POINT p) override;
    BOOL OkToDrop(ReferenceTarget *dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                  BOOL isNew = FALSE) override;
    ReferenceTarget *GetInstance(HWND hwnd, POINT p, SClass_ID type) override;
    void Drop(ReferenceTarget *dropThis, HWND hwnd, POINT p, SClass_ID type) override;

private:
    TexmapMap *tmap = nullptr;
    ColorTexmapMap *cmap = nullptr;
};

// Drags the material of its MaterialMap (even none) and takes materials.
class VANTOR_API MaterialDADMgr : public DADMgr {
public:
    void SetMaterialMap(MaterialMap *m) { mmap = m; }
    SClass_ID GetDragType(HWND hwnd, POINT p) override;
    BOOL OkToDrop(ReferenceTarget *dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                  BOOL isNew = FALSE) override;
    ReferenceTarget *GetInstance(HWND hwnd, POINT p, SClass_ID type) override;
    void Drop(ReferenceTarget *dropThis, HWND hwnd, POINT p, SClass_ID type) override;

private:
    MaterialMap *mmap = nullptr;
};

// What the three button kinds share: the host button, its label and tooltip text.
class VANTOR_API MtlButtonItem : public ParamMapItem {
public:
    MtlButtonItem(int pid, int animatable, int controlId, int buttonId, int staticId, const char *text, int labelFlag);
    ~MtlButtonItem() override;
    // The kinds with the button alone (10 and 15); kind 13 adds its swatch.
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void UpdateName() override { showLabel(); }
    ICustButton *getButton() { return button; }
    int getButtonId() const { return buttonId; }
    // What the button shows and whether it is on.
    virtual MtlBase *current() = 0;
    virtual int isOn() = 0;

protected:
    // Host controls of create: the button with the manager; the swatch of kind 13.
    int createButton(HWND dlg, DADMgr *dad, const int *frameIds, int frameCount);
    void enableControls(BOOL on) override;
    void showLabel();
    // The button's clicks: browse, and toggle the on flag. 1 when claimed.
    int buttonCommand(WPARAM wParam);
    // The snapshot takes an object; the flag stays as it is.
    virtual void setObject(MtlBase *m) = 0;
    virtual void setOn(int on) = 0;
    // Whether picking an object in the browser also turns the flag on.
    virtual bool pickTurnsOn() = 0;
    virtual DWORD browseFlags() = 0;
    // The snapshot taken from the block, and its object and on flag written
    // into it; reread sets the validity to FOREVER and takes it, if b is not null.
    virtual void snapshotFrom(ParameterBlock *b) = 0;
    virtual void snapshotTo(ParameterBlock *b) = 0;
    void reread(ParameterBlock *b);
    virtual DADMgr *manager() = 0;
    // A drop of a manager: the snapshot takes it, the block and the other maps follow.
    void dropped(MtlBase *m);
    friend class TexmapDADMgr;
    friend class MaterialDADMgr;
    ParameterBlock *block();

    int buttonId;
    char *text;
    int labelFlag;
    ICustButton *button = nullptr;
};

// A texture map (parameter type 5) on a button (kind 10).
class VANTOR_API TexmapMap : public MtlButtonItem {
public:
    TexmapMap(int pid, int animatable, int buttonId, int staticId, const char *text, int labelFlag);
    ParamMapItem *Clone() override;
    MtlBase *current() override { return access.GetTexmap(); }
    int isOn() override { return access.IsMapOn(); }
    TexmapAccess &getAccess() { return access; }

protected:
    void setObject(MtlBase *m) override { access.SetTexmap(static_cast<Texmap *>(m)); }
    void setOn(int on) override { access.SetMapOn(on); }
    bool pickTurnsOn() override { return true; }
    DWORD browseFlags() override { return 6; }
    void snapshotFrom(ParameterBlock *b) override;
    void snapshotTo(ParameterBlock *b) override;
    DADMgr *manager() override { return &dad; }
    TexmapAccess access;
    TexmapDADMgr dad;
};

// A material (parameter type 11) on a button (kind 15).
class VANTOR_API MaterialMap : public MtlButtonItem {
public:
    MaterialMap(int pid, int animatable, int buttonId, int staticId, const char *text, int labelFlag);
    ParamMapItem *Clone() override;
    MtlBase *current() override { return access.GetMaterial(); }
    int isOn() override { return access.IsMtlOn(); }
    MaterialAccess &getAccess() { return access; }

protected:
    void setObject(MtlBase *m) override { access.SetMaterial(static_cast<Mtl *>(m)); }
    void setOn(int on) override { access.SetMtlOn(on); }
    bool pickTurnsOn() override { return false; }
    DWORD browseFlags() override { return 5; }
    void snapshotFrom(ParameterBlock *b) override;
    void snapshotTo(ParameterBlock *b) override;
    DADMgr *manager() override { return &dad; }
    MaterialAccess access;
    MaterialDADMgr dad;
};

// A colour with a texture map (parameter type 10): a swatch (the item's
// control) beside a map button (kind 13).
class VANTOR_API ColorTexmapMap : public MtlButtonItem {
public:
    ColorTexmapMap(int pid, int animatable, int swatchId, int buttonId, int staticId, const char *text, int labelFlag);
    int create(HWND hDlg) override;
    void destroy() override;
    void map() override;
    void remap() override;
    int proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
    ParamMapItem *Clone() override;
    MtlBase *current() override { return access.GetTexmap(); }
    int isOn() override { return access.IsMapOn(); }
    ColorTexmapAccess &getAccess() { return access; }
    IColorSwatch *getSwatch() { return swatch; }
    COLORREF shown = 0;

protected:
    void enableControls(BOOL on) override;
    void setObject(MtlBase *m) override { access.SetTexmap(static_cast<Texmap *>(m)); }
    void setOn(int on) override { access.SetMapOn(on); }
    bool pickTurnsOn() override { return true; }
    DWORD browseFlags() override { return 6; }
    void snapshotFrom(ParameterBlock *b) override;
    void snapshotTo(ParameterBlock *b) override;
    DADMgr *manager() override { return &dad; }
    IColorSwatch *swatch = nullptr;
    ColorTexmapAccess access;
    TexmapDADMgr dad;
};
