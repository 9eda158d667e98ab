// The one translation unit that compiles stb_image's implementation.
// NOTE: the framework decodes from memory only (files are read whole first,
// see texture.cpp), so stb_image's own file reading is left out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
