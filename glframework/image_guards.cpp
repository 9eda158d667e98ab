#include "glframework/image_guards.h"

#include <climits>
#include <cstdint>

namespace {

const unsigned char kMarkerStart = 0xFF;
const unsigned char kStartOfImage = 0xD8;
const unsigned char kDefineHuffmanTables = 0xC4;
const unsigned char kDefineQuantisationTables = 0xDB;
const unsigned char kStartOfScan = 0xDA;
const unsigned char kProgressiveFrame = 0xC2;
const int kCodeLengths = 16;
const int kMaxCodes = 256;
const int kTableSlots = 4;
const int kMaxComponents = 4;

// The decoder's memory reader: a byte past the end reads 0 and does not
// move it on.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
  bool atEnd() const { return m_at >= m_size; }
  size_t at() const { return m_at; }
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

// What one segment tells the walk.
enum Verdict {
  Verdict_GoOn,    // the decoder reads on
  Verdict_Stop,    // the decoder gives up here: nothing after it is read
  Verdict_Refuse,  // the decoder would reach one of its faults
};

// The tables the stream has defined so far, and its frame.
struct JpegState {
  bool quantisation[kTableSlots] = {};
  bool huffman[2][kTableSlots] = {};  // DC, AC
  int components = 0;                 // 0 before the frame header
  int quantisation_of[kMaxComponents] = {};
  bool progressive = false;
};

// The tables of one segment as the decoder walks them: a table it refuses
// for its class or slot ends the decoding.
Verdict huffmanTables(Reader reader, JpegState* state) {
  int left = reader.word() - 2;
  while (left > 0) {
    const int kind = reader.byte();
    const int table_class = kind >> 4, slot = kind & 15;
    if (table_class > 1 || slot >= kTableSlots) return Verdict_Stop;
    int codes = 0;
    for (int k = 0; k < kCodeLengths; ++k) codes += reader.byte();
    if (codes > kMaxCodes) return Verdict_Refuse;
    state->huffman[table_class][slot] = true;
    reader.skip(codes);
    left -= 1 + kCodeLengths + codes;
  }
  return Verdict_GoOn;
}

Verdict quantisationTables(Reader reader, JpegState* state) {
  int left = reader.word() - 2;
  while (left > 0) {
    const int kind = reader.byte();
    const int precision = kind >> 4, slot = kind & 15;
    if (precision > 1 || slot >= kTableSlots) return Verdict_Stop;
    state->quantisation[slot] = true;
    reader.skip(precision ? 128 : 64);
    left -= precision ? 129 : 65;
  }
  return Verdict_GoOn;
}

Verdict frameHeader(Reader reader, unsigned char marker, JpegState* state) {
  if (state->components != 0) return Verdict_Stop;  // a second frame ends the decoding
  reader.skip(2 + 1 + 2 + 2);                       // length, precision, height, width
  const int components = reader.byte();
  if (components < 1 || components > kMaxComponents) return Verdict_Stop;
  for (int c = 0; c < components; ++c) {
    reader.skip(2);  // id, sampling factors
    state->quantisation_of[c] = reader.byte();
    if (state->quantisation_of[c] >= kTableSlots) return Verdict_Stop;
  }
  state->components = components;
  state->progressive = marker == kProgressiveFrame;
  return Verdict_GoOn;
}

// The Huffman tables the decoder takes for one component of a scan.
bool scanTablesDefined(const JpegState& state, int tables, int spectral_start, int high_bit) {
  const int dc = tables >> 4, ac = tables & 15;
  if (dc >= kTableSlots || ac >= kTableSlots) return true;  // the decoder refuses the scan itself
  if (!state.progressive) return state.huffman[0][dc] && state.huffman[1][ac];
  if (spectral_start > 0) return state.huffman[1][ac];
  return high_bit != 0 || state.huffman[0][dc];
}

// NOTE: the decoder never asks whether the tables a scan uses were defined:
// it reads whatever its memory held, as quantisation factors and as
// Huffman lookups that index past its arrays. The quantisation tables of
// every component are asked for, since a progressive image is dequantised
// whole at its end.
Verdict scanHeader(Reader reader, const JpegState& state) {
  if (state.components == 0) return Verdict_Stop;
  for (int c = 0; c < state.components; ++c) {
    if (!state.quantisation[state.quantisation_of[c]]) return Verdict_Refuse;
  }
  reader.skip(2);
  const int count = reader.byte();
  if (count < 1 || count > state.components) return Verdict_Stop;
  int tables[kMaxComponents] = {};
  for (int k = 0; k < count; ++k) {
    reader.skip(1);  // component id
    tables[k] = reader.byte();
  }
  const int spectral_start = reader.byte();
  reader.skip(1);
  const int high_bit = reader.byte() >> 4;
  for (int k = 0; k < count; ++k) {
    if (!scanTablesDefined(state, tables[k], spectral_start, high_bit)) return Verdict_Refuse;
  }
  return Verdict_GoOn;
}

Verdict segment(const unsigned char* data, size_t size, size_t at, unsigned char marker, JpegState* state) {
  const Reader reader(data, size, at);
  if (marker == kDefineHuffmanTables) return huffmanTables(reader, state);
  if (marker == kDefineQuantisationTables) return quantisationTables(reader, state);
  if (marker >= 0xC0 && marker <= kProgressiveFrame) return frameHeader(reader, marker, state);
  if (marker == kStartOfScan) return scanHeader(reader, *state);
  return Verdict_GoOn;
}

// Segments the decoder, when it takes them, reads to exactly their length:
// frame and scan headers, quantisation and Huffman tables, the restart
// interval, application data and comments.
bool readWhole(unsigned char marker) {
  return (marker >= 0xC0 && marker <= kProgressiveFrame) || marker == kDefineHuffmanTables ||
         marker == kStartOfScan || marker == kDefineQuantisationTables || marker == 0xDD ||
         (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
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

}  // namespace

bool Trelm_JpegDecodesSafely(const unsigned char* data, size_t size) {
  size_t at = 0;
  if (!data || !afterStartOfImage(data, size, &at)) return true;
  JpegState state;
  while (at < size) {
    if (data[at++] != kMarkerStart) continue;
    while (at < size && data[at] == kMarkerStart) ++at;
    if (at >= size) break;
    const unsigned char marker = data[at++];
    const Verdict verdict = segment(data, size, at, marker, &state);
    if (verdict == Verdict_Refuse) return false;
    if (verdict == Verdict_Stop) break;
    if (!readWhole(marker)) continue;
    const int length = Reader(data, size, at).word();
    // NOTE: the decoder gives up on a length that does not cover itself.
    if (length < 2) break;
    at += static_cast<size_t>(length);
  }
  return true;
}

namespace {

bool pnmSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skipPnmSpace(Reader& reader, char* c) {
  for (;;) {
    while (!reader.atEnd() && pnmSpace(*c)) *c = static_cast<char>(reader.byte());
    if (reader.atEnd() || *c != '#') return;
    while (!reader.atEnd() && *c != '\n' && *c != '\r') *c = static_cast<char>(reader.byte());
  }
}

// False when the number leaves the int range, where the decoder's own
// reading of it overflows.
bool pnmNumber(Reader& reader, char* c, long long* value) {
  *value = 0;
  while (!reader.atEnd() && *c >= '0' && *c <= '9') {
    *value = *value * 10 + (*c - '0');
    if (*value > INT_MAX) return false;
    *c = static_cast<char>(reader.byte());
  }
  return true;
}

const long long kPnmMaxSide = 1 << 24;  // the decoder refuses a longer side itself

}  // namespace

bool Trelm_PnmDecodesSafely(const unsigned char* data, size_t size) {
  if (!data || size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return true;
  Reader reader(data, size, 0);
  reader.byte();
  const bool grey = reader.byte() == '5';
  char c = static_cast<char>(reader.byte());
  long long width = 0, height = 0, max_value = 0;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &width)) return false;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &height)) return false;
  skipPnmSpace(reader, &c);
  if (!pnmNumber(reader, &c, &max_value)) return false;
  if (max_value > 65535 || width > kPnmMaxSide || height > kPnmMaxSide) return true;
  const int sample_bytes = max_value > 255 ? 2 : 1;
  if (grey && sample_bytes == 2) return false;
  const unsigned long long needed =
      static_cast<unsigned long long>(width) * height * (grey ? 1 : 3) * sample_bytes;
  return size - reader.at() >= needed;
}

bool Trelm_DecoderTakesImage(const unsigned char* data, size_t size) {
  return Trelm_JpegDecodesSafely(data, size) && Trelm_PnmDecodesSafely(data, size);
}
