/*
 * Checks the three message box functions against a fake messageBox placed in g_app_platform, which
 * records each call's title, flags, owner, text and the log as it stood at that call. The fixture
 * clears that record, installs the fake and points g_box_log at its own LogCapture for the length
 * of each test.
 */
#include "message_boxes.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class MessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown_boxes.clear();
        g_app_platform.messageBox = fakeMessageBox;
        g_box_log = &m_log;
    }
    void TearDown() override { g_box_log = nullptr; }

    PlatformGuard m_guard;
    LogCapture m_log;
};

TEST_F(MessageBoxesTest, EachKindLogsThenShowsWithItsTitleIconAndOwner)
{
    // The handle is only compared, never used as a window; every case receives it, but only
    // showWarning forwards it, so the other two rows expect a null owner.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    struct Case {
        void (*show)(HWND owner);
        const char* title;
        UINT icon;
        HWND owner;
        const char* log_line;
    } const cases[] = {
        {[](HWND) { showInformation("Score: %d", 42); }, "KOVA Torvane Information",
         MB_ICONINFORMATION, nullptr, "KOVA Torvane X information: Score: 42"},
        {[](HWND w) { showWarning(w, "Hot GPU %d", 1); }, "KOVA Torvane WARNING", MB_ICONWARNING,
         owner, "KOVA Torvane X WARNING: Hot GPU 1"},
        {[](HWND) { showError("Unable to start %s!", "Vantix"); }, "KOVA Torvane ERROR",
         MB_ICONERROR, nullptr, "KOVA Torvane X ERROR: Unable to start Vantix!"},
    };
    for (const Case& c : cases) {
        g_shown_boxes.clear();
        c.show(owner);
        ASSERT_EQ(1u, g_shown_boxes.size());
        const ShownBox& box = g_shown_boxes[0];
        EXPECT_EQ(c.title, box.title);
        EXPECT_EQ(static_cast<UINT>(MB_OK) | c.icon, box.flags);
        EXPECT_EQ(c.owner, box.owner);
        // The box text is the log line after its first ": ", so "information: Score: 42" gives
        // "Score: 42", and a message holding its own colon still matches.
        const std::string text = strchr(c.log_line, ':') + 2;
        EXPECT_EQ(text, box.text);
        // The line is in the log before the box blocks the thread.
        EXPECT_NE(std::string::npos, box.log_at_call.find(c.log_line)) << box.log_at_call;
    }
}

TEST_F(MessageBoxesTest, ATextLongerThanTheBoxBufferIsCutNotOverrun)
{
    // 10000 characters is far past the buffer, so the box text must be cut to kMessageBoxTextSize
    // - 1 characters with nothing written past it.
    const std::string shader_log(10000, 'e');
    showError("Shader failed:\n%s", shader_log.c_str());
    ASSERT_EQ(1u, g_shown_boxes.size());
    EXPECT_EQ(kMessageBoxTextSize - 1, g_shown_boxes[0].text.size());
    // The log line comes from the same cut text; the test expects the format's "\n" to appear
    // there as "\r\n" and checks only the first 100 'e's.
    EXPECT_TRUE(m_log.contains("KOVA Torvane X ERROR: Shader failed:\r\n" + std::string(100, 'e')));
}

} // namespace
