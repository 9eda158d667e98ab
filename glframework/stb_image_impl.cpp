// The one translation unit that compiles stb_image's implementation.
// NOTE: the framework decodes from memory only (files are read whole first,
// see texture.cpp), so stb_image's own file reading is left out.
// NOTE: every block the decoder allocates starts zeroed: for some damaged
// files (a JPEG without its quantisation tables or without a scan, a PNM
// cut short) it reads memory it never wrote, which would otherwise show
// whatever the heap held as pixels.
#include <cstdlib>

#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(block, size) realloc(block, size)
#define STBI_FREE(block) free(block)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
