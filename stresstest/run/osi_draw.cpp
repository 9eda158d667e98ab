/*
 * Turns a finished OsiLayout into GL draw calls: the panel becomes one four-cornered quad drawn
 * through the colour shader, and each text line is then printed through the bitmap font. The panel
 * is moved from window pixels with y from the top into an orthographic space centred on the window
 * with y upwards. It is drawn with blending on and the depth test off, and afterwards blending is
 * switched off and depth testing back on.
 */
#include "osi_draw.h"

#include "glframework/bitmap_font.h"
#include "glframework/gpu_shader.h"
#include "glframework/scene_math.h"
#include "glframework/screen_quad.h"

#include <GL/gl.h>

namespace {

void setCorner(cScreenQuad& quad, int corner, float x, float y, const OsiColor& color)
{
    // Each corner gets w = 1, so the orthographic matrix alone places it.
    quad.m_positions[corner] = {x, y, 0.0f, 1.0f};
    quad.m_colors[corner] = {color.red, color.green, color.blue, color.alpha};
}

// The panel in the centred pixel space of the colour program: x from -w/2,
// y upwards from the window's centre.
void drawPanel(const OsiPanel& panel, cScreenQuad& quad, cGpuShader& shader, int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float half_width = width * 0.5f;
    const float half_height = height * 0.5f;
    float projection[16];
    makeOrtho(projection, -half_width, half_width, -half_height, half_height, -1.0f, 1.0f);
    // When the shader fails to bind, the panel is skipped, but the blend and depth settings are
    // still reset.
    if (shader.bind()) {
        shader.setUniformMatrix4fv("worldViewProjection", projection);
        // For example, in a 200-pixel window, left 5 becomes 5 - 100 = -95 and top 5 becomes 100 -
        // 5 = 95.
        const float left = panel.left - half_width;
        const float right = panel.right - half_width;
        const float top = half_height - panel.top;
        const float bottom = half_height - panel.bottom;
        // The corners run bottom-left, top-left, top-right, bottom-right, so the left pair takes
        // left_color, the right pair takes right_color, and the colour blends across the width.
        setCorner(quad, 0, left, bottom, panel.left_color);
        setCorner(quad, 1, left, top, panel.left_color);
        setCorner(quad, 2, right, top, panel.right_color);
        setCorner(quad, 3, right, bottom, panel.right_color);
        quad.draw();
        shader.unbind();
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void drawOnScreenInfo(const OsiLayout& layout, cScreenQuad* quad, cGpuShader* color_shader, cBitmapFont* font,
                      int width, int height)
{
    if (quad && color_shader)
        drawPanel(layout.panel, *quad, *color_shader, width, height);
    if (!font)
        return;
    for (int i = 0; i < layout.line_count; ++i) {
        const OsiLine& line = layout.lines[i];
        // The text goes in as a "%s" argument, so a % in a GPU name is never read as a format.
        font->print(line.x, line.y, line.color.red, line.color.green, line.color.blue, line.color.alpha, "%s",
                    line.text);
    }
}
