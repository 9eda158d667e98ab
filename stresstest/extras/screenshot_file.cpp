/*
 * Builds a screenshot's file name and copies an OpenGL BGR read-back, row by row, into a new
 * bitmap, dropping each row's alignment padding.
 */
#include "extras/screenshot_file.h"

#include "extras/jpeg_bitmap.h"

#include <cstdio>
#include <cstring>

bool formatScreenshotName(const char* folder, const SYSTEMTIME& now, char* name, size_t size)
{
    if (!name || size == 0)
        return false;
    const int length = snprintf(name, size, "%s/torvane_%i_%i_%i_%.2i_%.2i_%.2i.jpg", folder ? folder : "",
                                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    // snprintf returns the full length even when it truncates, so a length equal to or above size
    // means the name was cut.
    return length > 0 && static_cast<size_t>(length) < size;
}

size_t readbackStride(int width)
{
    if (width <= 0)
        return 0;
    // Example: width 1365 gives 4095 bytes, rounded up to 4096.
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

JpegBitmap* bitmapFromReadback(const uint8_t* readback, int width, int height)
{
    if (!readback)
        return nullptr;
    JpegBitmap* bitmap = JpegBitmap_Allocate(width, height, 24);
    if (!bitmap)
        return nullptr;
    const size_t stride = readbackStride(width);
    const size_t row = static_cast<size_t>(width) * 3;
    for (int i = 0; i < height; ++i)
        memcpy(JpegBitmap_GetScanLine(bitmap, i), readback + stride * static_cast<size_t>(i), row);
    return bitmap;
}
