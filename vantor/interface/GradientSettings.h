// The gradient control's settings in the registry, under HKEY_LOCAL_MACHINE
// "SOFTWARE\Autodesk\3D Studio MAX\KTZ\Gradients": "NonStaticDialog" (a text
// starting with '1' gives every control its own key dialog), "GradientDialog" (16
// bytes: the rectangle of the last key dialog closed, left, top, right, bottom as
// int32) and "SettingPath" (the folder of the last gradient file saved or loaded).
// A missing key or value means its default; errors are not reported.
#pragma once

#include <windows.h>

#define GRADIENT_REGISTRY_KEY "SOFTWARE\\Autodesk\\3D Studio MAX\\KTZ\\Gradients"

// Looks the value up (its name without regard to case) and copies at most 256
// bytes of its data into data, a buffer of 256 bytes (a text is terminated inside
// it). keyOpened (when given) tells whether the key could be opened. 1 when found.
int ReadGradientSetting(const char *name, char data[256], int *keyOpened = nullptr);
// Creates or opens the key and sets the value: binary data of size bytes, or a
// text with its terminator. 1 on success.
int WriteGradientSetting(const char *name, DWORD type, const void *data, DWORD size);
