// A user-chosen image file (the settings' background or fur colour image)
// through the texture loader as a scene reaches it: loadFromFile, with its
// size check and stb_image's decoder, then createTexture against a driver
// whose maximum texture size is small. A refused file leaves the texture as
// it was; the memory loader (the embedded images' way) decodes the same
// bytes to the same pixels. NOTE: images the loader would decode and that
// claim more than kMaxDecodedPixels are left out: under the sanitizers their
// decoding alone takes longer than the time limit of an input (a 45-byte
// TGA may claim 87 million pixels). The loader's size check itself stays in:
// images past it are refused before anything is decoded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stb/stb_image.h>

#include "fake_gl.h"
#include "fuzz_check.h"
#include "glframework/image_guards.h"
#include "glframework/texture.h"

namespace {

const unsigned long long kMaxDecodedPixels = 1ull << 22;

// An image the loader decodes and whose decoding is too slow to fuzz. The
// decoder's own size query comes after the loader's checks, as in the loader.
bool tooSlowToDecode(const uint8_t* data, size_t size) {
  int width = 0, height = 0, components = 0;
  if (size > 0x7FFFFFFF || !Trelm_DecoderTakesImage(data, size) || !stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &components))
    return false;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned>(height);
  return width > 0 && height > 0 && pixels > kMaxDecodedPixels && 3 * pixels <= kTrelmMaxImageBytes;
}

const std::string& imagePath() {
  static const std::string path = [] {
    const char* folder = getenv("TMPDIR");
    return std::string(folder && folder[0] ? folder : "/tmp") + "/kova_texture_image_" +
           std::to_string(getpid());
  }();
  return path;
}

void removeImage() { unlink(imagePath().c_str()); }

bool writeImage(const uint8_t* data, size_t size) {
  static const bool removed_at_exit = atexit(removeImage) == 0;
  (void)removed_at_exit;
  FILE* file = fopen(imagePath().c_str(), "wb");
  if (!file) return false;
  const bool written = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

bool sameImage(cTexture& a, cTexture& b) {
  return a.m_width == b.m_width && a.m_height == b.m_height &&
         memcmp(a.getRGBData(), b.getRGBData(), static_cast<size_t>(a.m_width) * a.m_height * 3) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (tooSlowToDecode(data, size)) return -1;
  FUZZ_CHECK(writeImage(data, size));

  cTexture chosen;
  FUZZ_CHECK(chosen.allocRGB(2, 2));
  const unsigned char* before = chosen.getRGBData();
  const bool loaded = chosen.loadFromFile(imagePath().c_str());
  if (loaded) {
    FUZZ_CHECK(chosen.m_width > 0 && chosen.m_height > 0 && chosen.getRGBData() != nullptr);
    FUZZ_CHECK(3ull * chosen.m_width * chosen.m_height <= kTrelmMaxImageBytes);
    const bool fits = chosen.m_width <= static_cast<unsigned>(kFakeMaxTextureSize) &&
                      chosen.m_height <= static_cast<unsigned>(kFakeMaxTextureSize);
    FUZZ_CHECK(chosen.createTexture(false, true, 16.0f) == fits);
  } else {
    FUZZ_CHECK(chosen.getRGBData() == before && chosen.m_width == 2 && chosen.m_height == 2);
  }

  cTexture embedded;
  FUZZ_CHECK(embedded.loadFromMemory(data, size) == loaded);
  if (loaded) FUZZ_CHECK(sameImage(chosen, embedded));
  return 0;
}
