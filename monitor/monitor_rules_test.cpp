/*
 * Unit tests for the window-free monitoring rules. Each test drives one function from a table or a
 * short series of calls and checks the exact result. The inputs are streamed into the failure
 * message, so a failing case names itself. The pairing test keeps its own paired array and marks
 * each returned index, as a caller must between lookups.
 */
#include "monitor_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SliRule, DecidedFromTheNvidiaGpusAndTheLogicalCount) {
    struct Case {
        int nvidia, logical;
        bool enabled;
        int ways;
    };
    // Enabled needs more than one board and a logical count that differs from the board count. {4,
    // 2} takes the difference, 4 - 2 = 2 ways, while {3, 1} counts every board.
    const Case cases[] = {
        {2, 1, true, 2},   // two boards, one logical GPU
        {4, 2, true, 2},   // four boards in two logical GPUs
        {3, 1, true, 3},
        {2, 2, false, 0},  // two independent boards
        {1, 1, false, 0},
        {0, 1, false, 0},
        {1, 0, false, 0},  // one board is never SLI
    };
    for (const Case& c : cases) {
        const SliState state = sliStateOf(c.nvidia, c.logical);
        EXPECT_EQ(c.enabled, state.enabled) << c.nvidia << "/" << c.logical;
        EXPECT_EQ(c.ways, state.wayCount) << c.nvidia << "/" << c.logical;
    }
}

TEST(OpenCLPairing, PlatformVendorByItsText) {
    EXPECT_EQ(0x10DE, openCLPlatformPciVendor("NVIDIA Corporation"));
    EXPECT_EQ(0x1002, openCLPlatformPciVendor("Advanced Micro Devices, Inc."));
    EXPECT_EQ(0, openCLPlatformPciVendor("The pocl project"));
    EXPECT_EQ(0, openCLPlatformPciVendor("nvidia"));  // case matters
    EXPECT_EQ(0, openCLPlatformPciVendor(nullptr));
}

TEST(OpenCLPairing, EachDevicePairsWithTheNextUnpairedGpuOfItsVendor) {
    // An AMD board between two NVIDIA boards, and a board of no known vendor.
    const int vendors[] = {0x10DE, 0x1002, 0x10DE, 0};
    unsigned char paired[4] = {};
    struct Step {
        int platformVendor;
        int gpu;
    };
    // Over vendors {0x10DE, 0x1002, 0x10DE, 0}, the first two 0x10DE requests take indices 0 and 2
    // and skip index 1. The third finds both paired and gets -1. Index 3 has vendor 0 but never
    // pairs, because a request for vendor 0 returns -1 at once.
    const Step steps[] = {
        {0x10DE, 0}, {0x10DE, 2}, {0x10DE, -1},  // a third NVIDIA device pairs with nothing
        {0, -1},                                  // an unknown platform never pairs
        {0x1002, 1}, {0x1002, -1},
    };
    for (const Step& s : steps) {
        const int gpu = nextUnpairedGpu(vendors, paired, 4, s.platformVendor);
        EXPECT_EQ(s.gpu, gpu) << std::hex << s.platformVendor;
        if (gpu >= 0)
            paired[gpu] = 1;
    }
}

TEST(OpenCLPairing, VersionTextIsTheFirstTenCharacters) {
    char text[128];
    // Ten characters end right after the version number here, so the runtime's text after it is
    // dropped.
    openCLVersionText("OpenCL 1.2 CUDA 6.5.12", text);
    EXPECT_STREQ("OpenCL 1.2", text);
    openCLVersionText("OpenCL 1.1 AMD-APP (1445.5)", text);
    EXPECT_STREQ("OpenCL 1.1", text);
    openCLVersionText(nullptr, text);
    EXPECT_STREQ("OpenCL", text);
    // A text shorter than ten characters comes back whole.
    openCLVersionText("CL", text);
    EXPECT_STREQ("CL", text);
}

TEST(DialogTexts, BoardMakersAndTheBrand) {
    EXPECT_STREQ("KOVA", boardMakerName(BRAND_PCI_VENDOR_ID));
    EXPECT_STREQ("MSI", boardMakerName(0x1462));
    EXPECT_STREQ("AMD", boardMakerName(0x1002));
    EXPECT_STREQ("NVIDIA", boardMakerName(0x10DE));
    EXPECT_STREQ("NVIDIA", boardMakerName(0xABCD));
}

TEST(DialogTexts, UsedMemory) {
    const struct {
        unsigned totalKB, freeKB, usedMB;
    } cases[] = {
        {2097152, 1572864, 512},
        {2097152, 2097152, 0},
        {2097152, 0, 2048},
        {1048576, 1049600, 0},                          // the driver says more is free than there is
        {0, 0, 0},
    };
    // 2097152 - 1572864 = 524288 KB, which is 512 MB after dividing by 1024.
    for (const auto& c : cases)
        EXPECT_EQ(c.usedMB, usedMemoryMB(c.totalKB, c.freeKB)) << c.totalKB << " KB, " << c.freeKB << " KB free";
}

TEST(DialogTexts, TemperatureBandwidthAndCores) {
    char text[128];
    // 65.7 °C is 150.26 °F and 81 °C is 177.8 °F. The expected 150 and 177 show that each reading
    // loses its fraction rather than being rounded.
    temperatureText(65.7f, text, sizeof text);
    EXPECT_STREQ("65\xB0" "C, 150\xB0" "F", text);
    temperatureText(65.0f, text, sizeof text);
    EXPECT_STREQ("65\xB0" "C, 149\xB0" "F", text);
    temperatureText(0.0f, text, sizeof text);
    EXPECT_STREQ("0\xB0" "C, 32\xB0" "F", text);

    temperatureText(81.0f, text, sizeof text);
    EXPECT_STREQ("81\xB0" "C, 177\xB0" "F", text);

    // 256 bits / 8 = 32 bytes, times 1502 MHz, times 2, over 1000 gives 96.128. A zero bus width
    // gives 0 whatever the clock.
    EXPECT_NEAR(96.128f, memoryBandwidthGBs(256, 1502.0f), 1e-3f);
    EXPECT_FLOAT_EQ(0.0f, memoryBandwidthGBs(0, 1502.0f));

    gpuCoresText("GK104", 1536, text, sizeof text);
    EXPECT_STREQ("GK104 (1536 cores)", text);
    gpuCoresText("", 1536, text, sizeof text);
    EXPECT_STREQ("1536 cores", text);
    gpuCoresText("GK104", 0, text, sizeof text);
    EXPECT_STREQ("GK104", text);
    gpuCoresText("", 0, text, sizeof text);
    EXPECT_STREQ("", text);
}

}  // namespace
