#include "about_dialog.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <thread>

#include "glframework/own_window.h"

namespace {

// Answers the About box with `command` once it is shown.
// NOTE: under Wine the first window of a console program can take several
// seconds to appear, hence the generous wait.
void answerAboutBox(WORD command)
{
    for (int i = 0; i < 6000; ++i) {
        HWND box = FindOwnWindow("#32770", "About");
        if (box && IsWindowVisible(box)) {
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
            return;
        }
        Sleep(10);
    }
}

TEST(AboutBox, ShowsItsTemplateAndEndsWithTheCommandGiven)
{
    for (const WORD command : {static_cast<WORD>(IDOK), static_cast<WORD>(IDCANCEL)}) {
        std::thread answer(answerAboutBox, command);
        const INT_PTR result =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, aboutDlgProc, 0);
        answer.join();
        EXPECT_EQ(static_cast<INT_PTR>(command), result);
    }
}

TEST(AboutBox, OtherCommandsLeaveItOpen)
{
    EXPECT_EQ(FALSE, aboutDlgProc(nullptr, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_VERSION, 0), 0));
    EXPECT_EQ(FALSE, aboutDlgProc(nullptr, WM_TIMER, 1, 0));
}

} // namespace
