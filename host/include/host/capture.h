// Pictures of windows and pixel buffers as PNG files, written through the
// platform's imaging component.
#pragma once

#include <windows.h>

#include "host/api.h"

// Lets the window (with its children) paint, copies what it shows, frame included,
// and writes it to path. The copy comes from the window's own surface, so windows
// lying over it do not spoil it. False when the window is not visible or the file
// cannot be written.
HOST_API bool SaveWindowPng(HWND hwnd, const char *path);

// Writes width x height pixels of 32 bits (blue, green, red, alpha in memory order),
// rows top to bottom, stride bytes apart, to path. False when the file cannot be written.
HOST_API bool SaveBitmapPng(const void *pixels, int width, int height, int stride, const char *path);
