// What the rollup pages show of the object's scene references: the node
// lists, the emitter's name and material, the reference object. Each writes
// into the given page window; the object's refreshes and the pages' handlers
// both use them.
#pragma once

#include <windows.h>

class ParameterBlock;
class QuillstormsObject;

// One line per node in list order, the first selected; the list's remove
// button is enabled while there is a line.
void ShowLightList(HWND page, QuillstormsObject *object);
// With two or more instances a line starts with the "Instance Mask" value
// from which that instance is used ("%3u %s": 0 ... 255).
void ShowInstanceList(HWND page, QuillstormsObject *object);
void ShowSystemList(HWND page, QuillstormsObject *object);
// The emitter's name: "None" on the Emitter page, "<None>" on the first page.
void ShowEmitterName(HWND page, QuillstormsObject *object, const char *none);
// The "Emitter Map" of shown (the object's block when null) when set, else
// the emitter's material ("Default Material" without one), else "None".
void ShowEmitterMaterial(HWND page, QuillstormsObject *object, ParameterBlock *shown);
// The reference object's name on its pick button, else "Pick Object".
void ShowReferenceObject(HWND page, QuillstormsObject *object);
// Enables or disables a custom button (or any control) of page.
void EnablePageButton(HWND page, int id, BOOL on);
// The text of a custom button (or any control) of page.
void SetPageButtonText(HWND page, int id, const char *text);
