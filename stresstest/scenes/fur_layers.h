// The fur layer images shared by every fur test, owned by the application.
#pragma once

// Destroys every layer image and the array; safe when none exist.
void freeFurLayerTextures();
// Frees the layer images and applies the fur density preset values.
void setFurDensityPreset();
