// The on-screen information painted by the GL under Wine: the panel lands
// at its window-pixel place (y from the top) and the texts show over it.
#include "osi_draw.h"

#include "glframework/bitmap_font.h"
#include "glframework/gpu_shader.h"
#include "glframework/render_window.h"
#include "glframework/screen_quad.h"
#include "scene_shaders.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

namespace {

// The window, the GL viewport and the font viewport all use this square size, so window pixels and
// GL pixels match one to one.
constexpr int kSize = 200;

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

class OsiCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA window_class = {};
        // CS_OWNDC gives the window its own device context, which the GL context is built on.
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = plainWindowProc;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "KOVA_OsiCanvas";
        RegisterClassA(&window_class);
        m_window = CreateWindowA("KOVA_OsiCanvas", "osi", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        // Every later GL call in the fixture and the tests runs on the context this creates.
        ASSERT_TRUE(m_render_window.create(m_window, kSize, kSize, 2, "Off", false));
        m_shader = new cGpuShader();
        // The length passed includes the terminating null.
        m_shader->loadVertexShaderFromMemory(kColorVertexShader, static_cast<int>(strlen(kColorVertexShader)) + 1);
        m_shader->loadPixelShaderFromMemory(kColorPixelShader, static_cast<int>(strlen(kColorPixelShader)) + 1);
        ASSERT_TRUE(m_font.create(m_render_window.getDC(), 16, "Arial"));
        m_font.setViewport(0, 0, kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // This is the panel layoutOnScreenInfo makes with no GPU: x 5..600, y 5..50, opaque dark
        // red at the left fading to alpha 0 at the right. Only its left part fits in the 200-pixel
        // window.
        m_layout.panel = {5, 5, 600, 50, {0.1f, 0.05f, 0.05f, 1.0f}, {0.1f, 0.1f, 0.0f, 0.0f}};
        m_layout.line_count = 0;
    }

    // This runs even when SetUp stopped early at an ASSERT, which is why the shader and the window
    // are checked for null.
    void TearDown() override
    {
        m_font.destroy();
        if (m_shader)
            m_shader->destroy();
        delete m_shader;
        m_render_window.destroy();
        if (m_window)
            DestroyWindow(m_window);
        UnregisterClassA("KOVA_OsiCanvas", GetModuleHandleA(nullptr));
    }

    // Red byte of the window pixel (x, y), y from the top.
    int redAt(int x, int y)
    {
        unsigned char pixel[4] = {};
        glReadBuffer(GL_BACK);
        // glReadPixels counts rows from the bottom, so y from the top is flipped; y = 10 reads GL
        // row 189.
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return pixel[0];
    }

    HWND m_window = nullptr;
    Trelm_RenderWindow m_render_window;
    cGpuShader* m_shader = nullptr;
    cScreenQuad m_quad;
    cBitmapFont m_font;
    OsiLayout m_layout;
};

TEST_F(OsiCanvas, PanelCoversItsRowsFromTheTopAndFadesToTheRight)
{
    // Left red 0.1 at alpha near 1 gives about 0.1 * 255 = 25. At x = 190 the alpha has fallen to
    // about 1 - 185/595 = 0.69, giving about 18.
    drawOnScreenInfo(m_layout, &m_quad, m_shader, nullptr, kSize, kSize);
    EXPECT_NEAR(25, redAt(10, 10), 3);    // inside, near the opaque left edge
    EXPECT_NEAR(25, redAt(10, 45), 3);
    EXPECT_EQ(0, redAt(10, 2));           // above the panel
    EXPECT_EQ(0, redAt(10, 60));          // below it
    EXPECT_EQ(0, redAt(2, 20));           // left of it
    EXPECT_LT(redAt(190, 20), redAt(10, 20));   // alpha falls towards x = 600
}

TEST_F(OsiCanvas, TextsAreDrawnAtTheirRows)
{
    m_layout.line_count = 1;
    strcpy(m_layout.lines[0].text, "OpenGL renderer: llvmpipe");
    m_layout.lines[0].x = 10;
    m_layout.lines[0].y = 100;
    m_layout.lines[0].color = {1.0f, 1.0f, 1.0f, 1.0f};
    drawOnScreenInfo(m_layout, nullptr, nullptr, &m_font, kSize, kSize);
    // Every second pixel is sampled. A lit pixel counts towards the text row when y lies in
    // 85..125, a band around the line's y of 100. No panel is drawn, so every other pixel must
    // stay dark.
    int lit_in_row = 0;
    int lit_elsewhere = 0;
    for (int y = 0; y < kSize; y += 2) {
        for (int x = 0; x < kSize; x += 2) {
            if (redAt(x, y) > 128)
                (y >= 85 && y <= 125 ? lit_in_row : lit_elsewhere) += 1;
        }
    }
    EXPECT_GT(lit_in_row, 20);
    EXPECT_EQ(0, lit_elsewhere);
}

} // namespace
