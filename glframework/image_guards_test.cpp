#include "glframework/image_guards.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A Huffman-table segment of one table (class 1, slot 3 unless told) with
// `short_codes` codes of 15 bits and `long_codes` of 16: lengths the decoder
// accepts for up to 65535 codes, so only the count can overrun it.
Bytes huffmanSegment(int short_codes, int long_codes, unsigned char kind = 0x13) {
  const int codes = short_codes + long_codes;
  const int length = 2 + 1 + 16 + codes;
  Bytes segment = {0xFF, 0xC4, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), kind};
  for (int k = 0; k < 16; ++k)
    segment.push_back(static_cast<unsigned char>(k == 14 ? short_codes : k == 15 ? long_codes : 0));
  segment.insert(segment.end(), static_cast<size_t>(codes), 0x01);
  return segment;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kStart = {0xFF, 0xD8};

// A segment of `marker` holding `payload`.
Bytes segment(unsigned char marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  return joined({{0xFF, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)}, payload});
}

TEST(JpegCheck, RefusesOnlyATableOfMoreThan256CodesWhereTheDecoderReadsOne) {
  const struct {
    const char* what;
    Bytes bytes;
    bool fits;
  } cases[] = {
      {"256 codes", joined({kStart, huffmanSegment(1, 255)}), true},
      {"257 codes", joined({kStart, huffmanSegment(2, 255)}), false},
      {"257 codes, DC class", joined({kStart, huffmanSegment(2, 255, 0x00)}), false},
      {"a fitting table, then one of 257 codes in the same segment",
       [] {
         Bytes first = huffmanSegment(1, 3), second = huffmanSegment(2, 255);
         Bytes segment = joined({first, Bytes(second.begin() + 4, second.end())});
         const size_t length = segment.size() - 2;
         segment[2] = static_cast<unsigned char>(length >> 8);
         segment[3] = static_cast<unsigned char>(length);
         return joined({kStart, segment});
       }(),
       false},
      {"fill bytes before the marker", joined({{0xFF, 0xFF, 0xD8, 0xFF, 0xFF}, huffmanSegment(2, 255)}), false},
      {"after bytes between segments", joined({kStart, segment(0xE1, {1, 2}), {0x00, 0x17}, huffmanSegment(2, 255)}),
       false},
      {"a class the decoder refuses", joined({kStart, huffmanSegment(2, 255, 0x23)}), true},
      {"inside an application segment", joined({kStart, segment(0xE1, huffmanSegment(2, 255))}), true},
      {"cut short after its marker", joined({kStart, {0xFF, 0xC4, 0x00}}), true},
      {"no JPEG stream", huffmanSegment(2, 255), true},
      {"no JPEG stream, start marker later", joined({{0x00}, kStart, huffmanSegment(2, 255)}), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trelm_JpegHuffmanTablesFit(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
  }
  EXPECT_TRUE(Trelm_JpegHuffmanTablesFit(nullptr, 10));
}

Bytes pnm(const char* header, size_t pixel_bytes) {
  const std::string text = header;
  return joined({Bytes(text.begin(), text.end()), Bytes(pixel_bytes, 0x40)});
}

TEST(PnmCheck, RefusesWhatTheDecoderMishandles) {
  const struct {
    const char* what;
    Bytes bytes;
    bool fits;
  } cases[] = {
      {"grey, 8 bits", pnm("P5\n3 2\n255\n", 6), true},
      {"colour, 16 bits", pnm("P6\n3 2\n65535\n", 36), true},
      {"a comment, more bytes than needed", pnm("P6 # by hand\n3 2 255\n", 40), true},
      {"grey, 16 bits", pnm("P5\n3 2\n256\n", 12), false},
      {"one pixel byte short (read as 0)", pnm("P6\n3 2\n255\n", 17), true},
      {"a width past the int range", pnm("P6\n2147483648 2\n255\n", 12), false},
      {"a width the decoder refuses itself", pnm("P6\n16777217 1\n255\n", 3), true},
      {"no PNM the decoder reads", pnm("P4\n3 2\n1000\n", 0), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trelm_PnmDecodesSafely(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
    EXPECT_EQ(Trelm_DecoderTakesImage(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
  }
}

// A PNG of the chunks given after its signature: each its length, its type
// and then as many bytes as given (its data and check sum, or fewer).
Bytes png(std::initializer_list<std::pair<uint32_t, size_t>> chunks) {
  Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& chunk : chunks) {
    const uint32_t length = chunk.first;
    bytes.insert(bytes.end(), {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                               static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    bytes.insert(bytes.end(), {'I', 'D', 'A', 'T'});
    bytes.insert(bytes.end(), chunk.second, 0x55);
  }
  return bytes;
}

TEST(PngCheck, RefusesAChunkLongerThanTheFile) {
  const struct {
    const char* what;
    Bytes bytes;
    bool fits;
  } cases[] = {
      {"whole chunks", png({{13, 13 + 4}, {0, 4}, {5, 5 + 4}}), true},
      {"the last chunk's check sum cut off", png({{13, 13 + 4}, {5, 5}}), true},
      {"a chunk of 1.8 GB in a small file", png({{13, 13 + 4}, {0x6F626516u, 20}}), false},
      {"a chunk of 4 GB", png({{0xFFFFFFFFu, 20}}), false},
      {"a chunk one byte past the file", png({{13, 13 + 4}, {6, 5}}), false},
      {"no PNG", Bytes{0x89, 'P', 'N', 'X', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trelm_PngChunksFit(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
    EXPECT_EQ(Trelm_DecoderTakesImage(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
  }
}

}  // namespace
