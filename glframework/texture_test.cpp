#include "glframework/texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "glframework/render_target.h"
#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

const unsigned char kGuard = 0xA5;

// Gives the texture an RGB buffer one byte longer than its image, ending in
// a guard byte that no read-back may touch.
void guardRGBBuffer(cTexture* texture) {
  const size_t bytes = static_cast<size_t>(texture->m_width) * texture->m_height * 3;
  delete[] texture->m_rgb_data;
  texture->m_rgb_data = new unsigned char[bytes + 1]();
  texture->m_rgb_data[bytes] = kGuard;
}

unsigned char patternByte(size_t i) { return static_cast<unsigned char>(i * 7 + 3); }

class TextureGL : public ::testing::TestWithParam<unsigned int> {
 protected:
  void SetUp() override { ASSERT_TRUE(context.ok()); }
  TestRenderContext context{32, 32};
};

TEST_P(TextureGL, UploadAndReadBackKeepRowsTight) {
  const unsigned int width = GetParam();
  const unsigned int height = 3;
  const size_t bytes = static_cast<size_t>(width) * height * 3;

  cTexture texture;
  texture.allocRGB(width, height);
  for (size_t i = 0; i < bytes; ++i) texture.m_rgb_data[i] = patternByte(i);
  ASSERT_TRUE(texture.createTexture(false, false, 1.0f));
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, Trelm_RowAlignment(width));

  guardRGBBuffer(&texture);
  ASSERT_TRUE(texture.readTexture());
  for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(texture.m_rgb_data[i], patternByte(i)) << i;
  EXPECT_EQ(texture.m_rgb_data[bytes], kGuard);

  // The same width read from a frame buffer cleared to a known colour.
  cRenderTarget target;
  ASSERT_TRUE(target.create(width, height));
  target.bind();
  glViewport(0, 0, width, height);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  cTexture frame;
  frame.allocRGB(width, height);
  guardRGBBuffer(&frame);
  ASSERT_TRUE(frame.readBackBuffer());
  target.unbind();
  for (size_t p = 0; p < bytes; p += 3) {  // BGR order
    ASSERT_EQ(frame.m_rgb_data[p], 0);
    ASSERT_NEAR(frame.m_rgb_data[p + 1], 128, 1);
    ASSERT_EQ(frame.m_rgb_data[p + 2], 255);
  }
  EXPECT_EQ(frame.m_rgb_data[bytes], kGuard);
}

INSTANTIATE_TEST_SUITE_P(Widths, TextureGL, ::testing::Values(3u, 6u, 8u, 1366u));

TEST(TextureGLLimits, SizeAboveTheMaximumIsRefused) {
  TestRenderContext context(16, 16);
  ASSERT_TRUE(context.ok());
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  LogCapture log;
  cTexture texture;
  texture.allocRGB(max + 1, 1);
  EXPECT_FALSE(texture.createTexture(false, true, 1.0f));
  EXPECT_EQ(texture.m_texture_id, 0u);
  char line[128];
  snprintf(line, sizeof(line), "OpenGL - texture loading failed (texture size must be <= %dx%d)",
           max, max);
  EXPECT_TRUE(log.contains(line));
  texture.allocRGB(max, 1);
  EXPECT_TRUE(texture.createTexture(true, true, 16.0f));
  EXPECT_NE(texture.m_texture_id, 0u);
}

TEST(TextureGLLimits, ReadTextureRefusesALevelOfAnotherSize) {
  TestRenderContext context(16, 16);
  ASSERT_TRUE(context.ok());
  cTexture texture;
  texture.allocRGB(8, 8);
  ASSERT_TRUE(texture.createTexture(false, false, 1.0f));
  texture.allocRGB(4, 4);  // the CPU buffer shrank; the level did not
  EXPECT_FALSE(texture.readTexture());
}

TEST(Texture, FillTruncatesComponents) {
  cTexture texture;
  EXPECT_FALSE(texture.fillRGB(1, 1, 1));
  texture.allocRGBA(2, 1);
  ASSERT_TRUE(texture.fillRGBA(1.0f, 0.5f, 0.0f, 1.0f));
  const unsigned char expected[8] = {255, 127, 0, 255, 255, 127, 0, 255};
  EXPECT_EQ(std::memcmp(texture.getRGBAData(), expected, 8), 0);
  texture.allocRGB(1, 1);
  texture.fillRGB(0.999f, 1.0f, 0.0f);
  EXPECT_EQ(texture.getRGBData()[0], 254);
  EXPECT_EQ(texture.getRGBData()[1], 255);
  EXPECT_EQ(texture.m_format, static_cast<GLenum>(GL_RGB));
}

TEST(Texture, FlipSwapsRowsAroundTheMiddle) {
  cTexture texture;
  texture.allocRGB(1, 3);
  for (int i = 0; i < 9; ++i) texture.m_rgb_data[i] = static_cast<unsigned char>(i);
  ASSERT_TRUE(texture.flipVertically());
  const unsigned char expected[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
  EXPECT_EQ(std::memcmp(texture.m_rgb_data, expected, 9), 0);
  texture.allocRGB(2, 1);
  texture.m_rgb_data[0] = 9;
  texture.flipVertically();
  EXPECT_EQ(texture.m_rgb_data[0], 9);
}

void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

TEST(Texture, DecodedGreyAndRgbaImagesBecomeRgbBottomRowFirst) {
  // A 2x2 grey image: top row 10, 20; bottom row 30, 40.
  const unsigned char grey[4] = {10, 20, 30, 40};
  std::vector<unsigned char> png;
  ASSERT_TRUE(stbi_write_png_to_func(appendBytes, &png, 2, 2, 1, grey, 2));
  cTexture texture;
  ASSERT_TRUE(texture.loadFromMemory(png.data(), png.size()));
  ASSERT_EQ(texture.m_width, 2u);
  ASSERT_EQ(texture.m_height, 2u);
  const unsigned char expected[12] = {30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20};
  EXPECT_EQ(std::memcmp(texture.m_rgb_data, expected, 12), 0);

  const unsigned char rgba[4] = {1, 2, 3, 4};
  png.clear();
  ASSERT_TRUE(stbi_write_png_to_func(appendBytes, &png, 1, 1, 4, rgba, 4));
  const std::string path = TempFilePath("png");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(png.data(), 1, png.size(), file);
  fclose(file);
  EXPECT_TRUE(texture.loadFromFile(path.c_str()));
  DeleteFileA(path.c_str());
  EXPECT_EQ(texture.m_width, 1u);
  EXPECT_EQ(std::memcmp(texture.m_rgb_data, rgba, 3), 0);
}

TEST(Texture, UndecodableOrHugeImagesAreRefused) {
  cTexture texture;
  EXPECT_FALSE(texture.loadFromFile(nullptr));
  EXPECT_FALSE(texture.loadFromFile("no such file.png"));
  const unsigned char junk[] = "not an image";
  EXPECT_FALSE(texture.loadFromMemory(junk, sizeof(junk)));
  EXPECT_FALSE(texture.loadFromMemory(nullptr, 10));
  EXPECT_FALSE(texture.loadFromMemory(junk, 0));

  // A PNG header claiming 16384 x 16384 pixels: 768 MB of RGB.
  const unsigned char huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                'I', 'H', 'D', 'R', 0, 0, 0x40, 0, 0, 0, 0x40, 0,
                                8, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(texture.loadFromMemory(huge, sizeof(huge)));
  EXPECT_EQ(texture.m_rgb_data, nullptr);
}

// Files that reach a fault of the decoder (see image_guards.h), each one it
// would otherwise show: a JPEG with one more Huffman table that no scan uses
// and that claims 257 codes, and a grey PNM of 16 bits a sample. Refused
// from memory and from a file, the texture as it was.
std::vector<unsigned char> jpegWithAnOverlongHuffmanTable() {
  const unsigned char pixels[3 * 2 * 3] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90, 0, 0, 0, 255, 255, 255};
  std::vector<unsigned char> jpeg;
  if (!stbi_write_jpg_to_func(appendBytes, &jpeg, 3, 2, 3, pixels, 90)) return {};
  // Class 1, slot 3: 2 codes of 15 bits and 255 of 16.
  std::vector<unsigned char> table = {0xFF, 0xC4, 0x01, 0x14, 0x13};
  for (int k = 0; k < 16; ++k) table.push_back(k == 14 ? 2 : k == 15 ? 255 : 0);
  table.insert(table.end(), 257, 0x01);
  jpeg.insert(jpeg.begin() + 2, table.begin(), table.end());
  return jpeg;
}

std::vector<unsigned char> greyPnmOf16Bits() {
  const std::string header = "P5\n3 2\n1000\n";
  std::vector<unsigned char> pnm(header.begin(), header.end());
  for (int k = 0; k < 3 * 2; ++k) {
    pnm.push_back(0x01);
    pnm.push_back(static_cast<unsigned char>(k * 40));
  }
  return pnm;
}

TEST(Texture, FilesThatReachAFaultOfTheDecoderAreRefused) {
  const std::vector<unsigned char> files[] = {jpegWithAnOverlongHuffmanTable(), greyPnmOf16Bits()};
  for (const std::vector<unsigned char>& bytes : files) {
    ASSERT_FALSE(bytes.empty());
    SCOPED_TRACE(&bytes - files);
    cTexture texture;
    ASSERT_TRUE(texture.allocRGB(5, 4));
    const unsigned char* before = texture.getRGBData();
    const std::string path = TempFilePath("img");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    EXPECT_FALSE(texture.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_FALSE(texture.loadFromFile(path.c_str()));
    DeleteFileA(path.c_str());
    EXPECT_EQ(texture.getRGBData(), before);
    EXPECT_EQ(texture.m_width, 5u);
    EXPECT_EQ(texture.m_height, 4u);
  }
}

// Leaves a pattern in freed heap blocks of many sizes, where the decoder's
// next blocks are likely to come from.
void dirtyTheHeap() {
  for (size_t bytes = 16; bytes <= 256 * 1024; bytes = bytes * 3 / 2) {
    std::vector<void*> blocks;
    for (int k = 0; k < 4; ++k) {
      void* block = malloc(bytes);
      if (!block) continue;
      memset(block, 0xAB, bytes);
      blocks.push_back(block);
    }
    for (void* block : blocks) free(block);
  }
}

// A JPEG without its quantisation tables and a PNM one pixel byte short
// make the decoder read memory it never wrote: that memory reads as zero
// (quantisation factors of 0 give mid-grey; of a PNM cut short the decoder
// copies no pixel byte at all, so it is black), not as what the heap held.
TEST(Texture, WhatTheDecoderNeverWroteReadsAsZero) {
  const unsigned char pixels[3 * 2 * 3] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90, 0, 0, 0, 255, 255, 255};
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(stbi_write_jpg_to_func(appendBytes, &jpeg, 3, 2, 3, pixels, 90));
  for (size_t at = 2; at + 3 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDB) {
      jpeg.erase(jpeg.begin() + at, jpeg.begin() + at + 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]));
      break;
    }
  }
  const std::string header = "P6\n3 2\n255\n";
  std::vector<unsigned char> pnm(header.begin(), header.end());
  pnm.insert(pnm.end(), 3 * 2 * 3 - 1, 0x80);

  dirtyTheHeap();
  cTexture texture;
  ASSERT_TRUE(texture.loadFromMemory(jpeg.data(), jpeg.size()));
  for (size_t i = 0; i < 3 * 2 * 3; ++i) EXPECT_NEAR(texture.getRGBData()[i], 128, 1) << i;

  dirtyTheHeap();
  ASSERT_TRUE(texture.loadFromMemory(pnm.data(), pnm.size()));
  EXPECT_EQ(std::vector<unsigned char>(texture.getRGBData(), texture.getRGBData() + 3 * 2 * 3),
            std::vector<unsigned char>(3 * 2 * 3, 0));
}

// Sizes whose buffer no process can have on either build: past the
// address space, or past size_t itself, where a 32-bit build would wrap
// round to a small block.
TEST(Texture, BuffersThatCannotBeHadAreRefusedAndLeaveTheTextureAsItWas) {
  const unsigned int sizes[][2] = {
      {99999999u, 99999999u}, {0x7FFFFFFFu, 65536u}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    cTexture texture;
    ASSERT_TRUE(texture.allocRGB(2, 1));
    ASSERT_TRUE(texture.allocRGBA(2, 1));
    const unsigned char* rgb = texture.getRGBData();
    const unsigned char* rgba = texture.getRGBAData();
    EXPECT_FALSE(texture.allocRGB(size[0], size[1]));
    EXPECT_FALSE(texture.allocRGBA(size[0], size[1]));
    EXPECT_EQ(texture.getRGBData(), rgb);
    EXPECT_EQ(texture.getRGBAData(), rgba);
    EXPECT_EQ(texture.m_width, 2u);
    EXPECT_EQ(texture.m_height, 1u);
    EXPECT_EQ(texture.m_format, static_cast<GLenum>(GL_RGBA));
    EXPECT_TRUE(texture.fillRGB(1, 1, 1));  // the old buffer is still whole
  }
}

TEST(Texture, TheAllocatorIsAskedForTheWholeSizeOrNothing) {
  PixelMemoryLimit limit(1, 0);
  cTexture texture;
  LogCapture log;
  EXPECT_FALSE(texture.allocRGB(99999999u, 600u));
  // 64-bit: the exact 180 GB, refused; 32-bit: never asked at all.
  for (size_t bytes : limit.asked()) {
    EXPECT_EQ(static_cast<unsigned long long>(bytes), 99999999ull * 600u * 3u);
  }
  EXPECT_TRUE(log.contains("OpenGL - texture buffer allocation failed (99999999x600, 3 bytes a pixel)"));
}

TEST(Texture, ARefusedBlockFailsEveryBufferMaker) {
  const unsigned char grey[4] = {10, 20, 30, 40};
  std::vector<unsigned char> png;
  ASSERT_TRUE(stbi_write_png_to_func(appendBytes, &png, 2, 2, 1, grey, 2));
  PixelMemoryLimit limit(1, 0);
  cTexture texture;
  EXPECT_FALSE(texture.allocRGB(4, 4));
  EXPECT_FALSE(texture.allocRGBA(4, 4));
  EXPECT_FALSE(texture.loadFromMemory(png.data(), png.size()));
  EXPECT_EQ(texture.getRGBData(), nullptr);
  EXPECT_EQ(texture.getRGBAData(), nullptr);
  EXPECT_EQ(texture.m_width, 0u);
  EXPECT_EQ(limit.refused(), 3);
}

}  // namespace
