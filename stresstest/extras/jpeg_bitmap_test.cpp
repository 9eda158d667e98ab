// The screenshot's file name, the read-back copy and the JPEG layer.
#include "extras/jpeg_bitmap.h"
#include "extras/screenshot_file.h"

#include "extras_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


// Hours, minutes and seconds get two digits while month and day do not (13_05_09 but 8_27). The
// folder is joined with '/' as given, so "./" gives ".//" and an empty folder gives a leading '/'.
TEST(ScreenshotName, PadsTheTimeButNotTheDate)
{
    struct Case {
        const char* folder;
        SYSTEMTIME time;
        const char* name;
    };
    const Case cases[] = {
        {"./", makeTime(2014, 8, 27, 13, 5, 9), ".//torvane_2014_8_27_13_05_09.jpg"},
        {"E:\\Shots & More", makeTime(2026, 12, 1, 0, 0, 0), "E:\\Shots & More/torvane_2026_12_1_00_00_00.jpg"},
        {"", makeTime(2001, 1, 31, 23, 59, 59), "/torvane_2001_1_31_23_59_59.jpg"},
    };
    for (const Case& c : cases) {
        char name[kScreenshotNameSize];
        ASSERT_TRUE(formatScreenshotName(c.folder, c.time, name, sizeof(name))) << c.folder;
        EXPECT_STREQ(c.name, name);
    }
}

// A 900-character folder plus the name still fits kScreenshotNameSize; a 1000-character one does
// not, and the call returns false.
TEST(ScreenshotName, RefusesAFolderThatLeavesNoRoomForTheName)
{
    const std::string folder(1000, 'f');
    char name[kScreenshotNameSize];
    EXPECT_FALSE(formatScreenshotName(folder.c_str(), makeTime(2014, 8, 27, 13, 5, 9), name, sizeof(name)));
    EXPECT_TRUE(formatScreenshotName(std::string(900, 'f').c_str(), makeTime(2014, 8, 27, 13, 5, 9), name,
                                     sizeof(name)));
}

TEST(ScreenshotReadback, RowsArePaddedToFourBytes)
{
    const struct {
        int width;
        size_t stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1365, 4096}, {1366, 4100}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.stride, readbackStride(c.width)) << c.width;
}

// 3 x 1365 = 4095 bytes of pixels per row, one byte of padding: a copy
// that steps by the pixel bytes instead of the stride shears the picture.
TEST(ScreenshotReadback, WidthOf1365IsCopiedRowByRowWithoutShear)
{
    const int width = 1365;
    const int height = 4;
    const size_t stride = readbackStride(width);
    // The pattern below never exceeds 199, so a 0xEE (238) can only come from padding.
    std::vector<uint8_t> readback(stride * height, 0xEE);   // padding stays 0xEE
    auto value = [](int x, int y, int channel) { return static_cast<uint8_t>((x * 7 + y * 31 + channel) % 200); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                readback[stride * y + x * 3 + channel] = value(x, y, channel);

    // Readback row y is expected at scan line y, so the copy keeps the row order and only drops
    // the padding.
    JpegBitmap* bitmap = bitmapFromReadback(readback.data(), width, height);
    ASSERT_NE(nullptr, bitmap);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = JpegBitmap_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                mismatches += line[x * 3 + channel] != value(x, y, channel);
    }
    EXPECT_EQ(0, mismatches);
    JpegBitmap_Unload(bitmap);
}

TEST(JpegBitmap, RefusesOtherDepthsAndEmptyOrHugeSizes)
{
    // A depth of 32 bits, a zero width, a negative height and a 65536 x 65536 size are each
    // refused.
    EXPECT_EQ(nullptr, JpegBitmap_Allocate(4, 4, 32));
    EXPECT_EQ(nullptr, JpegBitmap_Allocate(0, 4, 24));
    EXPECT_EQ(nullptr, JpegBitmap_Allocate(4, -1, 24));
    EXPECT_EQ(nullptr, JpegBitmap_Allocate(65536, 65536, 24));
    JpegBitmap* bitmap = JpegBitmap_Allocate(4, 2, 24);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_NE(nullptr, JpegBitmap_GetScanLine(bitmap, 1));
    EXPECT_EQ(nullptr, JpegBitmap_GetScanLine(bitmap, 2));
    EXPECT_EQ(nullptr, JpegBitmap_GetScanLine(bitmap, -1));
    JpegBitmap_Unload(bitmap);
}

// Scan line 0 is the bottom row and pixels are blue, green, red: the saved
// picture shows red above blue.
TEST(JpegBitmap, SavesBottomUpBgrAsAnUprightPicture)
{
    ScratchFolder folder;
    const int width = 48;
    const int height = 32;
    JpegBitmap* bitmap = JpegBitmap_Allocate(width, height, 24);
    ASSERT_NE(nullptr, bitmap);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = JpegBitmap_GetScanLine(bitmap, y);
        const bool bottom = y < height / 2;
        for (int x = 0; x < width; ++x) {
            line[x * 3] = bottom ? 255 : 0;       // blue
            line[x * 3 + 1] = 0;                  // green
            line[x * 3 + 2] = bottom ? 0 : 255;   // red
        }
    }
    const std::string path = folder.file("upright.jpg");
    ASSERT_TRUE(JpegBitmap_Save(bitmap, path.c_str()));
    JpegBitmap_Unload(bitmap);

    const DecodedImage image = decodeJpegFile(path);
    ASSERT_EQ(width, image.width);
    ASSERT_EQ(height, image.height);
    // Sampled four rows in from each edge, away from the middle where JPEG blurs the two colours
    // together. The 200 and 60 bounds leave room for the lossy encoding.
    const unsigned char* top = image.at(width / 2, 4);
    const unsigned char* bottom = image.at(width / 2, height - 5);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);
}

TEST(JpegBitmap, SaveIntoAMissingFolderFailsAndLeavesNothing)
{
    ScratchFolder folder;
    JpegBitmap* bitmap = JpegBitmap_Allocate(8, 8, 24);
    ASSERT_NE(nullptr, bitmap);
    // The subfolder does not exist, so the file cannot be opened and Save returns false without
    // creating anything.
    const std::string path = folder.file("missing\\shot.jpg");
    EXPECT_FALSE(JpegBitmap_Save(bitmap, path.c_str()));
    EXPECT_FALSE(fileExists(path));
    // A null bitmap is refused before any file is opened.
    EXPECT_FALSE(JpegBitmap_Save(nullptr, folder.file("none.jpg").c_str()));
    JpegBitmap_Unload(bitmap);
}
