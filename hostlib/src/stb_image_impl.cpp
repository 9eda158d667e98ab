// The image decoder used by TextureMgr::create_texture_2d_from_file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vexa3d {
namespace image_file {

unsigned char* load_rgba(const char* path, int* width, int* height) {
  stbi_set_flip_vertically_on_load(1);  // rows bottom first, as OpenGL wants them
  int channels = 0;
  return stbi_load(path, width, height, &channels, 4);
}

void free_pixels(unsigned char* pixels) { stbi_image_free(pixels); }

}  // namespace image_file
}  // namespace vexa3d
