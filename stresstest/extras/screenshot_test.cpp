// Screenshots of a rendered frame: the frame kept before the swap is the one
// saved, upright, at the window's size, in the screenshots folder.
#include "extras/screenshot.h"

#include "app_platform.h"
#include "app_state.h"
#include "extras_test_support.h"
#include "glframework/render_window.h"
#include "glframework/texture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

SYSTEMTIME g_fake_now;
void fakeLocalTime(SYSTEMTIME* now)
{
    *now = g_fake_now;
}

class ScreenshotTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1365;   // rows of 4095 bytes, padded to 4096
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        g_app_platform.getLocalTime = fakeLocalTime;
        g_fake_now = makeTime(2014, 8, 27, 13, 5, 9);
        g_app.screenshots_folder = m_folder.path();
        g_app.screenshot_requested = false;
        ASSERT_NE(nullptr, m_window.hwnd());
        ASSERT_TRUE(m_render_window.create(m_window.hwnd(), kWidth, kHeight, 2, "Off", false));
        ASSERT_TRUE(m_render_window.makeCurrent(true));
        glViewport(0, 0, kWidth, kHeight);
    }

    void TearDown() override
    {
        m_render_window.destroy();
        g_app.screenshot_requested = false;
    }

    // Red above blue, with a green band at the left edge.
    static void drawFrame()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, kHeight / 2, kWidth, kHeight - kHeight / 2);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, 0, 40, kHeight);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static void expectDrawnColours(const DecodedImage& image)
    {
        ASSERT_EQ(kWidth, image.width);
        ASSERT_EQ(kHeight, image.height);
        const struct {
            int x, y;
            int r, g, b;
        } spots[] = {{700, 6, 255, 0, 0}, {1300, 8, 255, 0, 0}, {700, kHeight - 7, 0, 0, 255},
                     {1360, kHeight - 4, 0, 0, 255}, {16, kHeight / 2, 0, 255, 0}};
        for (const auto& s : spots) {
            const unsigned char* p = image.at(s.x, s.y);
            EXPECT_NEAR(s.r, p[0], 40) << s.x << "," << s.y;
            EXPECT_NEAR(s.g, p[1], 40) << s.x << "," << s.y;
            EXPECT_NEAR(s.b, p[2], 40) << s.x << "," << s.y;
        }
    }

    std::string expectedFile() const { return m_folder.path() + "/torvane_2014_8_27_13_05_09.jpg"; }

    PlatformGuard m_platform;
    ScratchFolder m_folder;
    LogCapture m_log;
    TestTopWindow m_window{kWidth, kHeight};
    Trelm_RenderWindow m_render_window;
};

TEST_F(ScreenshotTest, SavesTheFrameDrawnBeforeTheSwap)
{
    drawFrame();
    g_app.screenshot_requested = true;
    captureScreenshotFrame();
    m_render_window.swapBuffers();
    // What the back buffer holds after a swap is not the frame.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    ASSERT_TRUE(takeScreenshot());
    EXPECT_EQ(expectedFile(), g_app.screenshot_file);
    expectDrawnColours(decodeJpegFile(expectedFile()));
    EXPECT_EQ("", m_log.text());
}

// The scene may leave an OpenGL error pending; the read is still good.
TEST_F(ScreenshotTest, ErrorLeftByTheSceneDoesNotLoseTheFrame)
{
    drawFrame();
    glEnable(0xFFFF);   // GL_INVALID_ENUM, left pending
    g_app.screenshot_requested = true;
    captureScreenshotFrame();
    ASSERT_TRUE(takeScreenshot());
    expectDrawnColours(decodeJpegFile(expectedFile()));
}

TEST_F(ScreenshotTest, NothingIsKeptWithoutARequest)
{
    drawFrame();
    captureScreenshotFrame();   // not requested: keeps nothing
    m_render_window.swapBuffers();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame();
    g_app.screenshot_requested = true;
    captureScreenshotFrame();
    ASSERT_TRUE(takeScreenshot());
    expectDrawnColours(decodeJpegFile(expectedFile()));
}

// A request that comes after the frame was complete finds no kept frame:
// it is made again and the next frame is saved.
TEST_F(ScreenshotTest, LateRequestWaitsForTheNextFrame)
{
    drawFrame();
    m_render_window.swapBuffers();
    g_app.screenshot_requested = true;
    g_app.screenshot_requested = false;   // as the render loop does before the call
    EXPECT_FALSE(takeScreenshot());
    EXPECT_TRUE(g_app.screenshot_requested);
    EXPECT_FALSE(fileExists(expectedFile()));

    drawFrame();
    captureScreenshotFrame();
    g_app.screenshot_requested = false;
    ASSERT_TRUE(takeScreenshot());
    expectDrawnColours(decodeJpegFile(expectedFile()));
    EXPECT_EQ("", m_log.text());
}

// Pixel memory that has run out for any block past 4 KB.
unsigned char* refuseLargeBlocks(size_t bytes)
{
    return bytes > 4096 ? nullptr : kTextureHeapMemory.allocate(bytes);
}

// A frame the process cannot hold a copy of (a huge test window in the
// 32-bit build): no screenshot and one line, not a request made again at
// every frame; the next request with memory to spare saves its frame.
TEST_F(ScreenshotTest, AFrameWithoutRoomForItsCopyIsSkippedWithOneLine)
{
    drawFrame();
    g_app.screenshot_requested = true;
    g_texture_memory.allocate = refuseLargeBlocks;
    captureScreenshotFrame();
    g_texture_memory = kTextureHeapMemory;
    g_app.screenshot_requested = false;   // as the render loop does before the call
    EXPECT_FALSE(takeScreenshot());
    EXPECT_FALSE(g_app.screenshot_requested);
    EXPECT_FALSE(fileExists(expectedFile()));
    ASSERT_EQ(1u, m_log.lines().size()) << m_log.text();
    EXPECT_NE(std::string::npos,
              m_log.lines()[0].find("Screenshot - not enough memory for a 1365x48 frame; no screenshot saved."))
        << m_log.text();

    g_app.screenshot_requested = true;
    captureScreenshotFrame();
    g_app.screenshot_requested = false;
    ASSERT_TRUE(takeScreenshot());
    expectDrawnColours(decodeJpegFile(expectedFile()));
    EXPECT_EQ(1u, m_log.lines().size()) << m_log.text();
}

TEST_F(ScreenshotTest, UnwritableFolderIsLoggedOnceAndNothingBreaks)
{
    g_app.screenshots_folder = m_folder.path() + "\\no such folder";
    drawFrame();
    g_app.screenshot_requested = true;
    captureScreenshotFrame();
    EXPECT_FALSE(takeScreenshot());
    const std::vector<std::string> lines = m_log.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Screenshot - unable to write")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("no such folder/torvane_2014_8_27_13_05_09.jpg")) << lines[0];

    // The next request in a good folder works.
    g_app.screenshots_folder = m_folder.path();
    captureScreenshotFrame();
    EXPECT_TRUE(takeScreenshot());
}

} // namespace
