#include "glframework/image_guards.h"

#include <climits>

namespace {

const unsigned char kMarkerStart = 0xFF;
const unsigned char kStartOfImage = 0xD8;
const unsigned char kDefineHuffmanTables = 0xC4;
const int kCodeLengths = 16;
const int kMaxCodes = 256;
const long long kPnmMaxSide = 1 << 24;  // the decoder refuses a longer side itself

// The decoder's memory reader: a byte past the end reads 0 and does not
// move it on.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
  bool atEnd() const { return m_at >= m_size; }
  int byte() { return atEnd() ? 0 : m_data[m_at++]; }
  int word() {
    const int high = byte();
    return (high << 8) | byte();
  }
  void skip(int count) { m_at += static_cast<size_t>(count); }

 private:
  const unsigned char* m_data;
  size_t m_size;
  size_t m_at;
};

// [SECTION] JPEG

// The tables of one segment as the decoder walks them: a table it refuses
// for its class or slot ends the decoding.
bool huffmanTablesFit(Reader reader) {
  int left = reader.word() - 2;
  while (left > 0) {
    const int kind = reader.byte();
    if ((kind >> 4) > 1 || (kind & 15) > 3) return true;
    int codes = 0;
    for (int k = 0; k < kCodeLengths; ++k) codes += reader.byte();
    if (codes > kMaxCodes) return false;
    reader.skip(codes);
    left -= 1 + kCodeLengths + codes;
  }
  return true;
}

// Segments the decoder, when it takes them, reads to exactly their length:
// frame and scan headers, quantisation and Huffman tables, the restart
// interval, application data and comments.
bool readWhole(unsigned char marker) {
  return (marker >= 0xC0 && marker <= 0xC2) || marker == kDefineHuffmanTables || marker == 0xDA ||
         marker == 0xDB || marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// Where the stream goes on after the start-of-image marker; false when the
// bytes are no JPEG stream to the decoder.
bool afterStartOfImage(const unsigned char* data, size_t size, size_t* at) {
  if (size == 0 || data[0] != kMarkerStart) return false;
  size_t k = 1;
  while (k < size && data[k] == kMarkerStart) ++k;
  if (k >= size || data[k] != kStartOfImage) return false;
  *at = k + 1;
  return true;
}

// [SECTION] PNM

bool pnmSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char pnmByte(Reader& reader) { return static_cast<char>(reader.byte()); }

void skipPnmSpace(Reader& reader, char* c) {
  for (;;) {
    while (!reader.atEnd() && pnmSpace(*c)) *c = pnmByte(reader);
    if (reader.atEnd() || *c != '#') return;
    while (!reader.atEnd() && *c != '\n' && *c != '\r') *c = pnmByte(reader);
  }
}

// False when the number leaves the int range, where the decoder's own
// reading of it overflows.
bool pnmNumber(Reader& reader, char* c, long long* value) {
  *value = 0;
  while (!reader.atEnd() && *c >= '0' && *c <= '9') {
    *value = *value * 10 + (*c - '0');
    if (*value > INT_MAX) return false;
    *c = pnmByte(reader);
  }
  return true;
}

// [SECTION] PNG

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

unsigned long long bigEndian32(const unsigned char* at) {
  return (static_cast<unsigned long long>(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

}  // namespace

bool Trelm_PngChunksFit(const unsigned char* data, size_t size) {
  const size_t signature = sizeof(kPngSignature);
  if (!data || size < signature) return true;
  for (size_t k = 0; k < signature; ++k) {
    if (data[k] != kPngSignature[k]) return true;
  }
  const size_t header = 8;  // length and type
  for (size_t at = signature; size - at >= header;) {
    const unsigned long long length = bigEndian32(data + at);
    if (length > size - at - header) return false;
    at += header + static_cast<size_t>(length) + 4;  // and the check sum
    if (at > size) break;
  }
  return true;
}

bool Trelm_JpegHuffmanTablesFit(const unsigned char* data, size_t size) {
  size_t at = 0;
  if (!data || !afterStartOfImage(data, size, &at)) return true;
  while (at < size) {
    if (data[at++] != kMarkerStart) continue;
    while (at < size && data[at] == kMarkerStart) ++at;
    if (at >= size) break;
    const unsigned char marker = data[at++];
    if (marker == kDefineHuffmanTables && !huffmanTablesFit(Reader(data, size, at))) return false;
    if (!readWhole(marker)) continue;
    const int length = Reader(data, size, at).word();
    // NOTE: the decoder gives up on a length that does not cover itself.
    if (length < 2) break;
    at += static_cast<size_t>(length);
  }
  return true;
}

bool Trelm_PnmDecodesSafely(const unsigned char* data, size_t size) {
  if (!data || size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return true;
  Reader reader(data, size, 1);
  const bool grey = reader.byte() == '5';
  char c = pnmByte(reader);
  long long width = 0, height = 0, max_value = 0;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &width)) return false;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &height)) return false;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &max_value)) return false;
  if (max_value > 65535 || width > kPnmMaxSide || height > kPnmMaxSide) return true;
  return !(grey && max_value > 255);
}

bool Trelm_DecoderTakesImage(const unsigned char* data, size_t size) {
  return Trelm_JpegHuffmanTablesFit(data, size) && Trelm_PnmDecodesSafely(data, size) &&
         Trelm_PngChunksFit(data, size);
}
