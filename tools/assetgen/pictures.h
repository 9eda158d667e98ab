// The procedural pictures of the data library and the stress-test program.
#pragma once

#include <string>

#include "image.h"

// The picture of a data-library JPEG buffer, by its key; width, height and
// channels come from the buffer table. Throws for a key without a recipe.
Image dataLibraryPicture(const std::string& key, int width, int height, int channels);

// Pictures the stress-test program embeds besides the data library's.
Image furColourMap();             // 256 x 256, default fur colour
Image tessBackgroundMap();        // 512 x 512, the receding plane
Image tessSurfaceColourMap();     // 512 x 512, its red channel is the height
Image tessSurfaceNormalMap();     // 512 x 512, normals of that height

// Wordmark drawing shared with the skin: fills the wordmark's cells of
// `cell` pixels from (left, top) with `colour`.
void drawWordmark(Image& image, int left, int top, int cell, Rgb colour);
