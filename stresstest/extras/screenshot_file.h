// The plain parts of a screenshot: its file name and the copy of an OpenGL
// read-back into a bitmap.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct JpegBitmap;

constexpr size_t kScreenshotNameSize = 1024;

// "%s/torvane_%i_%i_%i_%.2i_%.2i_%.2i.jpg" of the folder and the local time
// (date parts unpadded, time parts two digits); false when the name does
// not fit in `size`.
bool formatScreenshotName(const char* folder, const SYSTEMTIME& now, char* name, size_t size);

// Bytes per row of a w-pixel BGR read-back at the default pack alignment:
// 3w rounded up to a multiple of 4.
size_t readbackStride(int width);

// A w x h bitmap whose scan line i is row i of the read-back (bottom row
// first, at i x stride), so the picture keeps its orientation; null when it
// cannot be allocated. The caller unloads it.
JpegBitmap* bitmapFromReadback(const uint8_t* readback, int width, int height);
