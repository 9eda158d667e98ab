// The 3D score: the sway and the placing of its lines (pure), and what the
// display draws in control 1104 as the score changes.
#include "extras/score3d.h"
#include "extras/score3d_screen.h"
#include "extras/score3d_layout.h"

#include "app_state.h"
#include "extras_test_support.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_wgl.h"
#include "extras/score_texts.h"
#include "glframework/scene_math.h"
#include "resources/main_dialog_ids.h"
#include "score3d_frames.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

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

int textPixels(int width, int height)
{
    return scoreTextPixels(drawnScoreFrame(width, height));
}

// The default frame buffer of the display's context holds `colour` in every
// pixel (blue, green, red); the render target is bound again afterwards.
bool windowBufferIsAll(const unsigned char colour[3], int width, int height, GLint target)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    std::vector<unsigned char> bgra(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(target));
    for (size_t i = 0; i < bgra.size(); i += 4) {
        if (!sameColour(&bgra[i], colour))
            return false;
    }
    return true;
}

// Counts the buffer swaps of the score's hidden window while it lives, and
// whether the target had been read by then (the control shows the frame).
class ScoreSwaps {
public:
    ScoreSwaps() : m_saved(g_trelm_wgl.swapBuffers)
    {
        s_count = 0;
        s_saved = m_saved;
        g_trelm_wgl.swapBuffers = countSwap;
    }
    ~ScoreSwaps() { g_trelm_wgl.swapBuffers = m_saved; }
    int count() const { return s_count; }

private:
    static BOOL WINAPI countSwap(HDC dc)
    {
        if (WindowFromDC(dc) == scoreDrawingWindow())
            ++s_count;
        return s_saved(dc);
    }
    BOOL(WINAPI* m_saved)(HDC);
    static int s_count;
    static BOOL(WINAPI* s_saved)(HDC);
};
int ScoreSwaps::s_count = 0;
BOOL(WINAPI* ScoreSwaps::s_saved)(HDC) = nullptr;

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

    ScoreSwaps swaps;
    ASSERT_TRUE(renderScore3D(0.02f)) << log.text();
    EXPECT_EQ(1, swaps.count()) << "each frame ends with a swap of the hidden window's buffers";
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &target);
    EXPECT_NE(0, target) << "the score is drawn into a render target";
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
    // GDI shows the control as drawn, row by row, also when it repaints
    // (covered and uncovered while a test runs and the display rests).
    HWND control = GetDlgItem(dialog.hwnd(), IDC_SCORE_3D);
    const std::vector<unsigned char> drawn = drawnScoreFrame(kWidth, kHeight);
    EXPECT_EQ(-1, firstDifferentRow(drawn, shownControlFrame(control, kWidth, kHeight), kWidth, kHeight));
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    EXPECT_EQ(-1, firstDifferentRow(drawn, shownControlFrame(control, kWidth, kHeight), kWidth, kHeight));

    // The hidden window's own buffer is never drawn in: on some drivers such
    // a window owns no pixels, and what it holds there is undefined.
    const unsigned char magenta[3] = {255, 0, 255};
    GLfloat clear_colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    ASSERT_TRUE(renderScore3D(0.02f));
    EXPECT_TRUE(windowBufferIsAll(magenta, kWidth, kHeight, target));
    EXPECT_EQ(-1, firstDifferentRow(drawnScoreFrame(kWidth, kHeight), shownControlFrame(control, kWidth, kHeight),
                                    kWidth, kHeight));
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

void CALLBACK score3DTimer(HWND window, UINT, UINT_PTR timer, DWORD)
{
    score3DTimerTick(window, timer, 0.02f);
}

// A set-up that fails with its error box (here the outline font), left open
// for ten periods of timer 200, which its modal loop runs: one box, one
// failure line, and the timer stopped, not a set-up and a box at each tick.
TEST(Score3D, ASetUpErrorBoxOpensOnceWhileTheTimerRunsUnderIt)
{
    constexpr UINT kPeriodMs = 20;
    LogCapture log;
    PlatformGuard platform;
    ScoreFontRefused font_refused;
    g_app_platform.messageBox = pumpingMessageBox;
    g_box_open_ms = 10 * kPeriodMs;
    g_shown_boxes.clear();
    freeScore3D();
    g_score3d_available = true;
    TestTopWindow dialog(200, 80);
    ASSERT_NE(nullptr, dialog.addControl(IDC_SCORE_3D, 160, 50));
    g_app.main_dialog = dialog.hwnd();

    ASSERT_TRUE(SetTimer(dialog.hwnd(), 200, kPeriodMs, score3DTimer));
    score3DTimerTick(dialog.hwnd(), 200, 0.02f);   // the first tick; the box runs the next ones

    EXPECT_EQ(1u, g_shown_boxes.size());
    EXPECT_EQ(1, log.countLines("KOVA Torvane X ERROR: ERROR: unable to create the 3D font the 3D score.")) << log.text();
    EXPECT_EQ(1, log.countLines("ERROR: unable to render the 3D score. Score will be displayed in a simple message "
                                 "box :( "))
        << log.text();
    EXPECT_FALSE(g_score3d_available);
    EXPECT_FALSE(KillTimer(dialog.hwnd(), 200)) << "the timer was stopped";

    freeScore3D();
    g_score3d_available = true;
    g_app.main_dialog = nullptr;
}

// What asks control 1104 to paint while the display rests (a test window
// exists, so nothing is drawn): each leaves the last frame in the control.
// The static control behind it would fill itself with its own colour at
// once on some of them, outside any paint message.
TEST(Score3D, WhileItRestsTheControlKeepsItsLastFrameWhateverAsksItToPaint)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 60;
    freeScore3D();
    g_score3d_available = true;
    TestTopWindow dialog(kWidth + 16, kHeight + 16);
    HWND control = dialog.addControl(IDC_SCORE_3D, kWidth, kHeight);
    ASSERT_NE(nullptr, control);
    g_app.main_dialog = dialog.hwnd();
    setScoreTexts(g_app, "12340", "(205 FPS)");
    ASSERT_TRUE(renderScore3D(0.02f));
    const std::vector<unsigned char> last = drawnScoreFrame(kWidth, kHeight);
    ASSERT_GT(scoreTextPixels(last), 100);

    TestTopWindow test_window(64, 64);
    g_app.test_window = test_window.hwnd();
    setScoreTexts(g_app, "0", "(0 FPS)");
    score3DTimerTick(dialog.hwnd(), 200, 0.02f);   // rests: the new texts are not drawn

    const struct {
        const char* name;
        void (*ask)(HWND control);
    } askers[] = {
        {"a repaint", [](HWND window) {
             InvalidateRect(window, nullptr, TRUE);
             UpdateWindow(window);
         }},
        {"disabled", [](HWND window) { EnableWindow(window, FALSE); }},
        {"enabled again", [](HWND window) { EnableWindow(window, TRUE); }},
        {"a change of the system colours", [](HWND window) { SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0); }},
        {"a repaint of the whole dialog", [](HWND window) {
             RedrawWindow(GetParent(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN |
                                                                  RDW_UPDATENOW);
         }},
    };
    for (const auto& asker : askers) {
        asker.ask(control);
        EXPECT_EQ(-1, firstDifferentRow(last, shownControlFrame(control, kWidth, kHeight), kWidth, kHeight))
            << asker.name;
    }
    EXPECT_EQ(-1, firstDifferentRow(last, printedControlFrame(control, kWidth, kHeight), kWidth, kHeight))
        << "a print of the dialog";

    g_app.test_window = nullptr;
    freeScore3D();
    g_score3d_available = true;
    g_app.main_dialog = nullptr;
    setScoreTexts(g_app, "0", "(0 FPS)");
}

} // namespace
