#include "gl_facts.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/wglew.h>

#include <string>

#include "fake_machine.h"
#include "hardware_caps.h"
#include "render_window.h"

namespace {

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
    EXPECT_EQ(planContextAttempts(4, 9, false, attempts, 4), 4);
}

TEST(ContextPlan, AttributeLists) {
    int attributes[9];
    fillContextAttributes(ContextAttempt{ContextAttributeList_A, 4, 2}, attributes);
    const int listA[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 2,
                         WGL_CONTEXT_FLAGS_ARB, 1, WGL_CONTEXT_PROFILE_MASK_ARB, 2, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(attributes[k], listA[k]) << k;
    fillContextAttributes(ContextAttempt{ContextAttributeList_B, 3, 3}, attributes);
    EXPECT_EQ(attributes[4], WGL_CONTEXT_PROFILE_MASK_ARB);
    EXPECT_EQ(attributes[6], 0);
    fillContextAttributes(ContextAttempt{ContextAttributeList_C, 3, 3}, attributes);
    EXPECT_EQ(attributes[4], 0);
}

TEST(GLVersionText, OldVersionsFromTheText) {
    const GLVersionText v = parseGLVersionText("2.1.2 NVIDIA 340.52");
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 1);
    EXPECT_FALSE(v.askIntegers);
}

TEST(GLVersionText, NewVersionsAskTheIntegers) {
    const GLVersionText v = parseGLVersionText("4.4.0");
    EXPECT_EQ(v.major, 4);
    EXPECT_TRUE(v.askIntegers);
    // A text cut short reads no further than its end.
    EXPECT_EQ(parseGLVersionText("2").minor, 0);
}

struct VendorCase {
    int before;
    const char* text;
    int after;
};

class GLVendorKind : public ::testing::TestWithParam<VendorCase> {};

TEST_P(GLVendorKind, OnlyAnOpenKindIsDecided) {
    EXPECT_EQ(glVendorKind(GetParam().before, GetParam().text), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GLVendorKind,
    ::testing::Values(VendorCase{VendorKind_None, "ATI Technologies Inc.", VendorKind_Amd},
                      VendorCase{VendorKind_None, "NVIDIA Corporation", VendorKind_Nvidia},
                      VendorCase{VendorKind_None, "S3 Graphics", VendorKind_S3},
                      VendorCase{VendorKind_None, "Intel", VendorKind_Other},
                      VendorCase{VendorKind_None, "nvidia", VendorKind_Other},
                      VendorCase{VendorKind_Intel, "ATI Technologies Inc.", VendorKind_Intel}));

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

    machine.versionEx = FakeMachine::version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", 1);
    Probixnm::fillPixelFormatDescriptor(&pfd, 32, 24, 8);
    EXPECT_EQ(pfd.dwFlags, 0x25u);
}

}  // namespace
