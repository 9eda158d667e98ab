// The generated resources of kova_torvane.exe, linked into this test
// program by the same resource script, read back the way the program
// reads them.
#include <gtest/gtest.h>

#include <windows.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "embedded_resource.h"
#include "logo_mesh.h"
#include "resource_ids.h"

namespace {

// Every lookup below goes through the test program's own module, which holds these resources
// because the same resource script links them in.
HMODULE self() { return GetModuleHandleA(nullptr); }

// One expected bitmap: its resource id and the width and height noted beside that id in
// resource_ids.h.
struct BitmapCase {
  int id;
  int width, height;
};

// Lists every bitmap id of resource_ids.h with its documented size, so a new skin bitmap needs a
// row here as well.
const BitmapCase kBitmaps[] = {
    {IDB_SKIN_BACKGROUND, 400, 480},       {IDB_BUTTON_START_STRESS_TEST, 99, 46}, {IDB_BUTTON_VANTIX, 90, 23},
    {IDB_BUTTON_RESET_ARTIFACTS, 98, 32},  {IDB_BUTTON_RESET_SETTINGS, 131, 27},   {IDB_BUTTON_LOG_FILE, 131, 27},
    {IDB_BUTTON_SETTINGS, 131, 27},        {IDB_BUTTON_BENCHMARK, 95, 36},         {IDB_BUTTON_SCREENSHOT, 95, 36},
    {IDB_CLOSE_BUTTON, 18, 14},
};

// LR_CREATEDIBSECTION keeps each bitmap as a DIB section at its stored depth, so bmBitsPixel
// reports the resource's 24 bits rather than the screen's; SCOPED_TRACE tags any failure with the
// id.
TEST(TorvaneResources, BitmapsLoadWithTheirSizesAt24Bits) {
  for (const BitmapCase& c : kBitmaps) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(self(), MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, 24);
    DeleteObject(bitmap);
  }
}

// Pixel (x, y) of a loaded 24-bit DIB section, rows top first.
COLORREF pixelAt(const BITMAP& info, int x, int y) {
  // A DIB section with a positive bmHeight is stored bottom-up, so row y from the top is stored
  // row bmHeight - 1 - y, and bmWidthBytes includes the padding of each row to four bytes. For the
  // 480-high skin, y = 0 reads stored row 479, and each 400-pixel row is 1200 bytes.
  const auto* row = static_cast<const unsigned char*>(info.bmBits) + std::size_t(info.bmHeight - 1 - y) * info.bmWidthBytes;
  // The stored bytes of each pixel run blue, green, red, so they are put back in RGB order before
  // the comparison.
  return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

TEST(TorvaneResources, SkinIsMagentaOnlyWhereTheWindowIsTransparent) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(self(), MAKEINTRESOURCEA(IDB_SKIN_BACKGROUND), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  const COLORREF magenta = RGB(255, 0, 255);
  // The rounded corners are cut away; the body and its edges' middles are not.
  for (POINT corner : {POINT{0, 0}, POINT{399, 0}, POINT{0, 479}, POINT{399, 479}})
    EXPECT_EQ(pixelAt(info, corner.x, corner.y), magenta) << corner.x << "," << corner.y;
  // These are the centre and the middles of the top, left, right and bottom edges.
  for (POINT inside : {POINT{200, 240}, POINT{200, 0}, POINT{0, 240}, POINT{399, 240}, POINT{200, 479}})
    EXPECT_NE(pixelAt(info, inside.x, inside.y), magenta) << inside.x << "," << inside.y;
  DeleteObject(bitmap);
}

// LoadImageA is asked for each size explicitly, and the width of the returned colour bitmap must
// match that size.
TEST(TorvaneResources, ProgramIconLoadsInBothSizes) {
  for (int size : {32, 16}) {
    HICON icon = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    // GetIconInfo hands back bitmaps that the caller owns, so the colour and mask bitmaps are
    // deleted along with the icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

struct PictureCase {
  int id;
  int width, height;
};

// Each JPEG is decoded with stb_image straight from the resource view. desired_channels is 0, so
// channels reports the file's own count, which must be 3.
TEST(TorvaneResources, EmbeddedPicturesDecodeToTheirSizes) {
  const PictureCase pictures[] = {{IDR_SCENE_BACKGROUND_JPG, 1024, 1024},
                                  {IDR_FUR_COLOUR_MAP_JPG, 256, 256},
                                  {IDR_TESS_BACKGROUND_JPG, 512, 512},
                                  {IDR_TESS_SURFACE_JPG, 512, 512},
                                  {IDR_TESS_NORMAL_MAP_JPG, 512, 512}};
  for (const PictureCase& c : pictures) {
    SCOPED_TRACE(c.id);
    const EmbeddedData data = findEmbeddedData(self(), c.id);
    ASSERT_NE(data.bytes, nullptr);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data.bytes), int(data.size), &w, &h, &channels, 0);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    // The pixels are freed before the EXPECT checks, which do not leave the loop early.
    stbi_image_free(pixels);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(channels, 3);
  }
}

// The resource is the vertex array followed directly by the face array, so the faces start
// kLogoMeshVertexCount * sizeof(LogoMeshVertex) bytes in. Asserting the exact size first keeps the
// read of the last face inside the view.
TEST(TorvaneResources, LogoMeshHasTheDataLibrarysLayout) {
  const EmbeddedData data = findEmbeddedData(self(), IDR_LOGO_MESH);
  ASSERT_EQ(data.size, kLogoMeshBytes);
  const auto* faces = reinterpret_cast<const LogoMeshFace*>(static_cast<const unsigned char*>(data.bytes) +
                                                            kLogoMeshVertexCount * sizeof(LogoMeshVertex));
  const LogoMeshFace& last = faces[kLogoMeshFaceCount - 1];
  EXPECT_EQ(last.first, 24186u);
  EXPECT_EQ(last.second, 24187u);
  EXPECT_EQ(last.third, 24188u);
  EXPECT_EQ(last.zero, 0u);
}

// Id 1999 is none of the ids in resource_ids.h, so FindResourceA fails and findEmbeddedData
// returns its default null, zero view.
TEST(TorvaneResources, MissingResourceGivesAnEmptyView) {
  const EmbeddedData data = findEmbeddedData(self(), 1999);
  EXPECT_EQ(data.bytes, nullptr);
  EXPECT_EQ(data.size, 0u);
}

// The alarm lies in the program folder's Sound folder as 16-bit mono PCM.
TEST(TorvaneResources, AlarmSoundIsAPlayableWave) {
  std::FILE* f = std::fopen(KOVA_TORVANE_ALARM_PATH, "rb");
  ASSERT_NE(f, nullptr) << KOVA_TORVANE_ALARM_PATH;
  // At most 1 MiB is read. A longer file would be cut short here and then fail the RIFF size check
  // below.
  std::vector<unsigned char> wav(1 << 20);
  wav.resize(std::fread(wav.data(), 1, wav.size(), f));
  std::fclose(f);
  // The offsets below assume the plain 44-byte header: the 12-byte RIFF header, a 24-byte "fmt "
  // chunk and the 8-byte "data" chunk header, with no other chunk in between.
  ASSERT_GE(wav.size(), 44u);
  // Little-endian readers: u16 joins two bytes and u32 joins two u16 halves, so the bytes 0x10
  // 0x00 read as 16.
  auto u16 = [&](std::size_t at) { return unsigned(wav[at] | wav[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return unsigned(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(std::memcmp(&wav[0], "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(&wav[8], "WAVEfmt ", 8), 0);
  // The RIFF size field counts every byte after its own 8-byte header.
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 1u);  // mono
  // The field at offset 34 is the bits per sample.
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(std::memcmp(&wav[36], "data", 4), 0);
  EXPECT_EQ(u32(40), wav.size() - 44);
  // The duration is the data byte count divided by the byte rate at offset 28. For example, 88200
  // data bytes at 44100 bytes per second gives 2.0 seconds.
  const double seconds = double(u32(40)) / u32(28);
  EXPECT_GT(seconds, 0.2);
  EXPECT_LT(seconds, 5.0);
}

}  // namespace
