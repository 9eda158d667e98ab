// Paints the on-screen information, laid out beforehand, straight into the
// test window: the translucent panel, then the texts over it.
#pragma once

#include "osi_layout.h"

class cBitmapFont;
class cGpuShader;
class cScreenQuad;

// Without the quad or the colour program there is no panel; without the
// font no text. `width` and `height` are the window's in pixels.
void drawOnScreenInfo(const OsiLayout& layout, cScreenQuad* quad, cGpuShader* color_shader, cBitmapFont* font,
                      int width, int height);
