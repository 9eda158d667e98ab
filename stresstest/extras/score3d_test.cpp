// The 3D score: the sway and the placing of its lines (pure), and what the
// display draws in control 1104 as the score changes.
#include "extras/score3d.h"
#include "extras/score3d_screen.h"
#include "extras/score3d_layout.h"

#include "app_state.h"
#include "extras_test_support.h"
#include "extras/score_texts.h"
#include "glframework/scene_math.h"
#include "resources/main_dialog_ids.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

TEST(Score3DLayout, AfterTenSecondsOfTicksTheSwayIsThatOfAngleTen)
{
    float angle = 0.0f;
    for (int i = 0; i < 500; ++i)
        angle += 0.02f;
    EXPECT_NEAR(10.0f, angle, 1e-3f);
    float model[16];
    makeScoreRotation(angle, model);
    float expected[16];
    makeRotation(expected, 15.0f * std::cos(10.0f), 10.0f * std::sin(10.0f), 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], model[i], 1e-4f) << i;
    // At rest the text faces the camera.
    makeScoreRotation(0.0f, model);
    makeRotation(expected, 15.0f, 0.0f, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], model[i], 1e-6f) << i;
}

TEST(Score3DLayout, LinesAreCentredOnTheAxisAtTheirHeightAndKeepTheRotation)
{
    const struct {
        float width;
        float y;
    } lines[] = {{3.0f, kScoreLineY}, {4.5f, kScoreFpsLineY}, {0.0f, kScoreLineY}};
    for (const auto& line : lines) {
        float model[16];
        makeScoreRotation(1.25f, model);
        float rotation[16];
        makeScoreRotation(1.25f, rotation);
        placeScoreLine(model, line.width, line.y);
        EXPECT_FLOAT_EQ(-line.width / 2.0f, model[12]);
        EXPECT_FLOAT_EQ(line.y, model[13]);
        EXPECT_FLOAT_EQ(0.0f, model[14]);
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(rotation[i], model[i]) << i;
        EXPECT_FLOAT_EQ(1.0f, model[15]);
    }
    EXPECT_FLOAT_EQ(0.5f, kScoreLineY);
    EXPECT_FLOAT_EQ(-0.4f, kScoreFpsLineY);
}

TEST(ScoreTexts, WrittenAndReadAsAPair)
{
    cAppState* app = new cAppState();
    const ScoreTexts start = readScoreTexts(*app);
    EXPECT_EQ("0", start.score);
    EXPECT_EQ("(0 FPS)", start.fps);
    setScoreTexts(*app, "12340", "(205 FPS)");
    const ScoreTexts later = readScoreTexts(*app);
    EXPECT_EQ("12340", later.score);
    EXPECT_EQ("(205 FPS)", later.fps);
    delete app;
}

// Pixels of the display's last frame that are not the grey background.
// NOTE: read from the back buffer after the swap: llvmpipe copies on swap
// and keeps it, while Wine reads an off-screen child window's front buffer
// as black.
int textPixels(int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const bool grey = std::abs(rgba[i] - 51) <= 2 && std::abs(rgba[i + 1] - 51) <= 2 &&
                          std::abs(rgba[i + 2] - 51) <= 2;
        count += grey ? 0 : 1;
    }
    return count;
}

// The same count for what GDI shows in the control: what reaches the screen
// when the context's own swap does not (a child window under Wine).
int shownTextPixels(HWND control, int width, int height)
{
    BITMAPINFO info = bottomUpRgb32Info(width, height);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HDC dc = GetDC(control);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ReleaseDC(control, dc);
    GdiFlush();
    const unsigned char* bgra = static_cast<const unsigned char*>(bits);
    int count = 0;
    for (int i = 0; i < width * height * 4; i += 4) {
        const bool grey = std::abs(bgra[i] - 51) <= 2 && std::abs(bgra[i + 1] - 51) <= 2 &&
                          std::abs(bgra[i + 2] - 51) <= 2;
        count += grey ? 0 : 1;
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return count;
}

// One sequence: the display is set up once per program run.
// NOTE: g_app.test_running and test_window are clear in this program.
TEST(Score3D, WithoutItsControlItFailsThenDrawsTheScoreAndFollowsIt)
{
    LogCapture log;
    g_app.main_dialog = nullptr;
    EXPECT_FALSE(renderScore3D(0.02f));
    EXPECT_TRUE(log.contains("ERROR: unable to initialize the render window for the 3D score.")) << log.text();

    constexpr int kWidth = 420;
    constexpr int kHeight = 90;
    TestTopWindow dialog(kWidth + 16, kHeight + 16);
    ASSERT_NE(nullptr, dialog.addControl(IDC_SCORE_3D, kWidth, kHeight));
    g_app.main_dialog = dialog.hwnd();
    setScoreTexts(g_app, "0", "(0 FPS)");

    ASSERT_TRUE(renderScore3D(0.02f)) << log.text();
    const int start = textPixels(kWidth, kHeight);
    EXPECT_GT(start, 100) << "\"0\" above \"(0 FPS)\" is drawn";
    EXPECT_LT(start, kWidth * kHeight / 2);

    setScoreTexts(g_app, "", "");
    ASSERT_TRUE(renderScore3D(0.02f));
    EXPECT_EQ(0, textPixels(kWidth, kHeight)) << "empty texts draw nothing";

    setScoreTexts(g_app, "123450", "(20575 FPS)");
    ASSERT_TRUE(renderScore3D(0.02f));
    const int wide = textPixels(kWidth, kHeight);
    EXPECT_GT(wide, start * 3 / 2) << "the longer score covers more of the control";
    // GDI shows the control as drawn, also when it repaints (covered and
    // uncovered while a test runs and the display rests).
    HWND control = GetDlgItem(dialog.hwnd(), IDC_SCORE_3D);
    EXPECT_EQ(wide, shownTextPixels(control, kWidth, kHeight));
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    EXPECT_EQ(wide, shownTextPixels(control, kWidth, kHeight));
    EXPECT_EQ(std::string::npos, log.text().find("shader")) << log.text();

    // The control goes (as with a dialog closed): the timer's next tick
    // switches the display off for good, once.
    LogCapture tick_log;
    ASSERT_TRUE(SetTimer(dialog.hwnd(), 200, 60000, nullptr));
    DestroyWindow(GetDlgItem(dialog.hwnd(), IDC_SCORE_3D));
    // While a test runs nothing is drawn, so nothing fails either.
    g_app.test_window = dialog.hwnd();
    score3DTimerTick(dialog.hwnd(), 200, 0.02f);
    g_app.test_window = nullptr;
    EXPECT_TRUE(g_score3d_available);
    EXPECT_EQ("", tick_log.text());
    score3DTimerTick(dialog.hwnd(), 200, 0.02f);
    score3DTimerTick(dialog.hwnd(), 200, 0.02f);
    EXPECT_FALSE(g_score3d_available);
    ASSERT_EQ(1u, tick_log.lines().size()) << tick_log.text();
    EXPECT_EQ("ERROR: unable to render the 3D score. Score will be displayed in a simple message box :( ",
              tick_log.lines()[0]);
    EXPECT_FALSE(KillTimer(dialog.hwnd(), 200)) << "the timer was stopped";

    freeScore3D();
    g_score3d_available = true;
    g_app.main_dialog = nullptr;
    setScoreTexts(g_app, "0", "(0 FPS)");
}

} // namespace
