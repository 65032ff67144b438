// The one PNG writer of the host: rows of 8-bit BGR or BGRA pixels, top row
// first, encoded through the Windows imaging component. A file left half
// written is removed.
#pragma once

#include <windows.h>

#include <string>

bool EncodePngFile(const BYTE *pixels, int width, int height, UINT stride, bool alpha, const char *path,
                   std::string *error);
