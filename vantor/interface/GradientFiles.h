// Gradient files.
//
// ".grd", written and read by every gradient control, little-endian, no padding:
// a 16-byte header ("DAGR", "GRDF", uint32 16, uint32 parts: bit 0 a colour part
// follows, bit 1 an alpha part), then the colour part and the alpha part. A part
// is uint32 tag (1 colour, 2 alpha), uint32 key count, int32 enabled, float32 the
// list's factor, then its keys in list order: float32 position, int32 type, int32
// id, float32 in and out tangents, float32 multiplier, and float32 r, g, b for a
// colour key or float32 alpha for an alpha key. A tag without its part's bit
// stands for an empty part and is followed at once by the next part's tag.
//
// ".IG" colour lists (read only): uint32 n, then n records of four uint32 p, r, g,
// b; the key lies at p / 301 (clamped to [0, 1]) with the colour r, g, b / 255.
//
// Files come from outside: a file is read whole and checked before anything of it
// is applied, so a bad file (wrong header, short, a key position outside [0, 1], a
// value that is no finite number, more than kMaxGradientFileKeys keys in a part)
// is refused and leaves the control as it was. Ids in a file are not used: keys
// get the control's own, and two keys at one position become one.
#pragma once

#include <cstdint>

constexpr uint32_t kGradientFileMagic1 = 0x52474144;  // "DAGR"
constexpr uint32_t kGradientFileMagic2 = 0x46445247;  // "GRDF"
constexpr uint32_t kGradientFileHeaderSize = 16;
// The most keys a part of a file may hold: more is no gradient anyone edits, and
// bounds the work a crafted file can ask for.
constexpr unsigned kMaxGradientFileKeys = 1024;
