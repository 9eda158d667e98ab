/*
 * Holds a bottom-up BGR 24-bit bitmap and saves it as a JPEG through stb_image_write's callback
 * encoder. Save first builds a temporary top-down RGB copy. It then streams the encoder's output
 * through writeToFile into a FILE. It removes the file when encoding, any write or the close
 * fails.
 */
#include "extras/jpeg_bitmap.h"

#include <cstdio>
#include <cstring>
#include <new>

// NOTE: stb_image_write's own file functions cannot report a failed write;
// the encoder is used through its callback form only.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <windows.h>

struct JpegBitmap {
    int width;
    int height;
    uint8_t* pixels;   // BGR rows, bottom row first, tightly packed
};

namespace {

constexpr int kJpegQuality = 75;
// The largest pixel byte count accepted is INT_MAX. 65536 x 65536 x 3 is far over it, so a size
// like that is refused.
constexpr long long kMaxPixelBytes = 0x7fffffffLL;

struct FileSink {
    FILE* file;
    bool failed;
};

void writeToFile(void* context, void* data, int size)
{
    FileSink& sink = *static_cast<FileSink*>(context);
    // After the first short write every later chunk is dropped, and the flag keeps the failure for
    // Save to read.
    if (sink.failed || size <= 0)
        return;
    if (fwrite(data, 1, static_cast<size_t>(size), sink.file) != static_cast<size_t>(size))
        sink.failed = true;
}

// The encoder wants red, green, blue with the top row first.
uint8_t* topDownRgb(const JpegBitmap& bitmap)
{
    // With width 48, each row is 144 bytes with no padding, the same packing GetScanLine assumes.
    const size_t row = static_cast<size_t>(bitmap.width) * 3;
    uint8_t* rgb = new (std::nothrow) uint8_t[row * static_cast<size_t>(bitmap.height)];
    if (!rgb)
        return nullptr;
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* from = bitmap.pixels + row * static_cast<size_t>(bitmap.height - 1 - y);
        uint8_t* to = rgb + row * static_cast<size_t>(y);
        for (size_t x = 0; x < row; x += 3) {
            // Bytes 0 and 2 swap places, so blue, green, red becomes red, green, blue.
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
        }
    }
    return rgb;
}

} // namespace

JpegBitmap* JpegBitmap_Allocate(int width, int height, int bits_per_pixel)
{
    // The product is computed in long long so that a large width times height cannot overflow int
    // before the check.
    if (bits_per_pixel != 24 || width < 1 || height < 1 ||
        static_cast<long long>(width) * height * 3 > kMaxPixelBytes)
        return nullptr;
    JpegBitmap* bitmap = new (std::nothrow) JpegBitmap{width, height, nullptr};
    if (!bitmap)
        return nullptr;
    // The trailing () zero-fills the pixels.
    bitmap->pixels = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3]();
    if (!bitmap->pixels) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

uint8_t* JpegBitmap_GetScanLine(JpegBitmap* bitmap, int line)
{
    if (!bitmap || line < 0 || line >= bitmap->height)
        return nullptr;
    return bitmap->pixels + static_cast<size_t>(bitmap->width) * 3 * static_cast<size_t>(line);
}

bool JpegBitmap_Save(const JpegBitmap* bitmap, const char* path)
{
    if (!bitmap || !path || !path[0])
        return false;
    uint8_t* rgb = topDownRgb(*bitmap);
    if (!rgb)
        return false;
    FileSink sink = {fopen(path, "wb"), false};
    if (!sink.file) {
        delete[] rgb;
        return false;
    }
    const int encoded = stbi_write_jpg_to_func(writeToFile, &sink, bitmap->width, bitmap->height, 3, rgb,
                                               kJpegQuality);
    delete[] rgb;
    // The close is checked as well, since buffered bytes are written at close and the write can
    // fail there.
    const bool closed = fclose(sink.file) == 0;
    const bool saved = encoded != 0 && !sink.failed && closed;
    if (!saved)
        DeleteFileA(path);
    return saved;
}

void JpegBitmap_Unload(JpegBitmap* bitmap)
{
    if (!bitmap)
        return;
    delete[] bitmap->pixels;
    delete bitmap;
}
