// The fur layer images shared by every fur test, owned by the application:
// g_app.fur_layer_textures holds g_app.fur_layer_texture_count RGBA images of
// random hairs, made on the CPU here and uploaded by each fur scene.
#pragma once

class cTexture;

// Generates the images (seeded with srand(1), so every run gets the same
// ones) when they do not exist yet. False, with no images left, when any of
// them cannot be had.
bool createFurLayerTextures();
// Destroys every layer image and the array; safe when none exist.
void freeFurLayerTextures();
// Frees the layer images and applies the fur density preset values. While
// a fur scene draws from the images they are freed when it lets them go.
void setFurDensityPreset();

// A fur scene holds the images while it draws from them: the array and the
// number of images in it (0 and null when there are none).
struct FurLayerImages {
  cTexture** images;
  int count;
};
FurLayerImages acquireFurLayerTextures();
void releaseFurLayerTextures();
