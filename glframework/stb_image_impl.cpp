// The one translation unit that compiles stb_image's implementation.
// NOTE: only decoding from files and memory is used; stdio stays in for
// loadFromFile.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
