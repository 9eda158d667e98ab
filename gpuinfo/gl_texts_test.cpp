/*
 * Exercises version parsing, vendor-kind decisions and both readers against a driver played
 * through static fields: each test sets PlayedTexts' texts, kPlayed hands its functions to the
 * readers, and rendererAsked counts renderer calls. The static state carries over between tests,
 * so each test sets every text it reads.
 */
#include "gl_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hardware_caps.h"

namespace {

// A driver played for the readers; the integer queries answer 4.6.
struct PlayedTexts {
    static const char* version;
    static const char* vendor;
    static const char* renderer;
    static int rendererAsked;
    static const char* versionText() { return version; }
    static const char* vendorText() { return vendor; }
    static const char* rendererText() {
        ++rendererAsked;
        return renderer;
    }
    // Always answers 4.6, so any case from major 3 on reads 4.6 whatever its text says.
    static void versionIntegers(int* major, int* minor) {
        *major = 4;
        *minor = 6;
    }
};
const char* PlayedTexts::version = nullptr;
const char* PlayedTexts::vendor = nullptr;
const char* PlayedTexts::renderer = nullptr;
int PlayedTexts::rendererAsked = 0;

const GLTextAnswers kPlayed = {PlayedTexts::versionText, PlayedTexts::versionIntegers, PlayedTexts::vendorText,
                               PlayedTexts::rendererText};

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
}

struct VendorCase {
    int before;
    const char* text;
    int after;
};

class GLVendorKind : public ::testing::TestWithParam<VendorCase> {};

// The search is case-sensitive, so "nvidia" falls to Other, and an already-set Intel kind survives
// an ATI text.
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

struct VersionCase {
    const char* text;
    bool read;
    int major, minor;
};

// The library's unknown version, 1.1, stays where the driver gives no
// version: an empty text has no characters to read one from.
TEST(GLVersionRead, FromTheTextBelowThreeFromTheIntegersFromThreeOn) {
    const VersionCase cases[] = {
        {"2.1.2 NVIDIA 340.52", true, 2, 1},
        {"2\0" "7", true, 2, 0},  // a stray digit past the end is not read
        {"4.4.0", true, 4, 6},
        {"3.3 (Compatibility Profile)", true, 4, 6},
        {"", false, 1, 1},
        {nullptr, false, 1, 1},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no text)");
        PlayedTexts::version = c.text;
        // Seeded with 1.1 so the failing cases can show nothing was written.
        int major = 1, minor = 1;
        EXPECT_EQ(readGLVersion(kPlayed, major, minor), c.read);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

TEST(GLVendorRead, MissingTextsReadNotAvailableAndTheRendererNeedsAVendor) {
    char vendor[GLText_Size] = "old vendor", renderer[GLText_Size] = "old renderer";
    int kind = VendorKind_None;
    PlayedTexts::vendor = nullptr;
    PlayedTexts::renderer = "GeForce";
    // Reset so the count shows the first call never asks for the renderer.
    PlayedTexts::rendererAsked = 0;
    EXPECT_FALSE(readGLVendor(kPlayed, vendor, renderer, kind));
    EXPECT_STREQ(vendor, "n.a.");
    EXPECT_STREQ(renderer, "old renderer");
    EXPECT_EQ(PlayedTexts::rendererAsked, 0);
    EXPECT_EQ(kind, VendorKind_None);

    // Fields and kind carry into the second call: the kind is still None, so the ATI text decides
    // Amd, while the missing renderer becomes "n.a." and the result false.
    PlayedTexts::vendor = "ATI Technologies Inc.";
    PlayedTexts::renderer = nullptr;
    EXPECT_FALSE(readGLVendor(kPlayed, vendor, renderer, kind));
    EXPECT_STREQ(vendor, "ATI Technologies Inc.");
    EXPECT_STREQ(renderer, "n.a.");
    EXPECT_EQ(kind, VendorKind_Amd);
}

TEST(GLVendorRead, LongTextsAreCutToTheirFields) {
    // after sits right behind renderer, and the 'x' fill shows any write past the renderer field.
    struct {
        char vendor[GLText_Size];
        char renderer[GLText_Size];
        char after;
    } fields;
    std::memset(&fields, 'x', sizeof fields);
    // A kind already Nvidia is not decided again from the all-'v' vendor text.
    int kind = VendorKind_Nvidia;
    // A vendor of 300 and a renderer of exactly GLText_Size characters both overflow, so each
    // keeps 255 characters and its terminator.
    const std::string vendorText(300, 'v'), rendererText(GLText_Size, 'r');
    PlayedTexts::vendor = vendorText.c_str();
    PlayedTexts::renderer = rendererText.c_str();
    EXPECT_TRUE(readGLVendor(kPlayed, fields.vendor, fields.renderer, kind));
    EXPECT_EQ(std::string(fields.vendor), vendorText.substr(0, GLText_Size - 1));
    EXPECT_EQ(std::string(fields.renderer), rendererText.substr(0, GLText_Size - 1));
    EXPECT_EQ(fields.after, 'x');
    EXPECT_EQ(kind, VendorKind_Nvidia);
}

}  // namespace
