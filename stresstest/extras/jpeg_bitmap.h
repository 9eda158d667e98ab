// A 24-bit bitmap saved as JPEG, in the shape of the four image-library
// calls the screenshot code is written against (allocate, scan line, save,
// unload). Pixels are blue, green, red; scan line 0 is the bottom row.
#pragma once

#include <cstdint>

struct JpegBitmap;

// A w x h bitmap of 24 bits per pixel, zeroed; null for any other depth, a
// size below 1 or one too large to address.
JpegBitmap* JpegBitmap_Allocate(int width, int height, int bits_per_pixel);
// Row `line` (0 = bottom) of 3 x width bytes; null outside the bitmap.
uint8_t* JpegBitmap_GetScanLine(JpegBitmap* bitmap, int line);
// Encodes the bitmap (quality 75, the usual default) to `path`, replacing
// any file there; false when the file cannot be opened or fully written,
// in which case no partial file is left.
bool JpegBitmap_Save(const JpegBitmap* bitmap, const char* path);
void JpegBitmap_Unload(JpegBitmap* bitmap);
