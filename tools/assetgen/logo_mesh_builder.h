// Builds the logo mesh "KOVA_LOGO": the wordmark extruded into a slab over
// an underline bar, as a triangle soup in the data library's layout.
#pragma once

#include "image.h"

// The vertex array followed by the face array, exactly as the data library
// serves it and the stress-test program embeds it.
Bytes buildLogoMesh();
