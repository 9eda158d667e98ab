// Stand-ins for the fur layer images until the fur scene's own sources
// replace them.
#include "app_state.h"
#include "scenes/fur_layers.h"

void freeFurLayerTextures()
{
}

void setFurDensityPreset()
{
    freeFurLayerTextures();
    g_app.fur_layer_texture_count = 8;
    g_app.fur_layer_texture_size = 256;
    g_app.fur_hair_count = 30000;
    g_app.fur_length = 6.0f;
    g_app.fur_shell_count = 80;
}
