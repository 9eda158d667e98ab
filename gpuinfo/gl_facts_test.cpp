/*
 * Checks the context plan's order and cut-off, the attribute lists each list kind leads to, and
 * the pixel-format descriptor under two faked Windows versions. Plans are printed as one line of
 * text so a whole order compares in one expectation.
 */
#include "gl_facts.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/wglew.h>

#include <string>

#include "fake_machine.h"
#include "hardware_caps.h"
#include "render_window.h"

namespace {

// Writes each attempt as its list letter, picked by indexing "ABC" with the enum value, then
// major.minor and a space.
std::string plan(int major, int minor, bool debug) {
    ContextAttempt attempts[ContextAttempt_Max];
    const int count = planContextAttempts(major, minor, debug, attempts, ContextAttempt_Max);
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += "ABC"[attempts[k].list];
        text += std::to_string(attempts[k].major) + "." + std::to_string(attempts[k].minor) + " ";
    }
    return text;
}

TEST(ContextPlan, DebugRequestForFourTwo) {
    EXPECT_EQ(plan(4, 2, true), "A4.2 A4.1 A4.0 A3.3 A3.2 A3.1 A3.0 C4.2 C4.1 C4.0 ");
}

TEST(ContextPlan, ThreeTwoWithoutDebugTriesThreeZeroTwice) {
    EXPECT_EQ(plan(3, 2, false), "B3.2 B3.1 B3.0 B3.0 C3.2 C3.1 C3.0 ");
}

TEST(ContextPlan, NeverWritesPastTheArray) {
    ContextAttempt attempts[4];
    // A 4.9 request would plan ten B attempts before anything else; a capacity of four stops the
    // writer at four.
    EXPECT_EQ(planContextAttempts(4, 9, false, attempts, 4), 4);
}

TEST(ContextPlan, AttributeLists) {
    int attributes[9];
    fillContextAttributes(ContextAttempt{ContextAttributeList_A, 4, 2}, attributes);
    const int listA[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 2,
                         WGL_CONTEXT_FLAGS_ARB, 1, WGL_CONTEXT_PROFILE_MASK_ARB, 2, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(attributes[k], listA[k]) << k;
    // List B has no debug pair, so the profile mask moves up to index 4 and the terminator to 6;
    // list C ends at 4.
    fillContextAttributes(ContextAttempt{ContextAttributeList_B, 3, 3}, attributes);
    EXPECT_EQ(attributes[4], WGL_CONTEXT_PROFILE_MASK_ARB);
    EXPECT_EQ(attributes[6], 0);
    fillContextAttributes(ContextAttempt{ContextAttributeList_C, 3, 3}, attributes);
    EXPECT_EQ(attributes[4], 0);
}

TEST(PixelFormat, ProbeAsksForCompositionFromVistaOn) {
    FakeMachine machine;
    PIXELFORMATDESCRIPTOR pfd;
    machine.versionEx = FakeMachine::version(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "", 1);
    Probixnm::fillPixelFormatDescriptor(&pfd, 32, 24, 8);
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.dwFlags, 0x25u | 0x8000u);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cColorBits, 32);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_EQ(pfd.cStencilBits, 8);
    EXPECT_EQ(pfd.cAlphaBits, 0);

    // Filled again after the faked version drops to 5.1, the descriptor loses the extra flag bit
    // that 6.1 set.
    machine.versionEx = FakeMachine::version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", 1);
    Probixnm::fillPixelFormatDescriptor(&pfd, 32, 24, 8);
    EXPECT_EQ(pfd.dwFlags, 0x25u);
}

}  // namespace
