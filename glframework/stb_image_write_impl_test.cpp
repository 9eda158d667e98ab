// stb_image_write for the tests, which encode their small fixtures in memory.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
