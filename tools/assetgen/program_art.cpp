/*
 * Draws the skin and button bitmaps and encodes the icon and alarm sound as byte arrays. Bitmaps
 * are filled pixel by pixel, using insideRoundedRect for rounded corners, drawWordmark for the
 * wordmark, and a Typeface opened on the caller's bold font path for text. programIcon builds two
 * images with appendIconImage and then writes an icon directory whose offsets depend on their
 * sizes; alarmSound synthesises the samples first because its WAV header needs their byte count.
 * Every multi-byte field goes through putLe, least significant byte first.
 */
#include "program_art.h"

#include <cstdlib>

#include "pictures.h"
#include "typeface.h"
#include "wordmark.h"

namespace {

const Rgb kMagenta{1.0, 0.0, 1.0};
const Rgb kOrange{245 / 255.0, 75 / 255.0, 0.0};

bool insideRoundedRect(int x, int y, int w, int h, int radius) {
  // Clamps the point into the rectangle inset by radius and measures the distance to that clamped
  // point. Along the straight sides the distance is zero; at the corners it is measured from the
  // corner circle's centre. With radius 5, (0,0) clamps to (5,5), and 50 > 25 puts it outside.
  const int cx = x < radius ? radius : x >= w - radius ? w - radius - 1 : x;
  const int cy = y < radius ? radius : y >= h - radius ? h - radius - 1 : y;
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

void drawCentredLines(Image& image, Typeface& typeface, const std::vector<std::string>& lines, int line_height,
                      Rgb colour) {
  // FreeType size metrics are 26.6 fixed point, so >> 6 gives whole pixels.
  const int ascent = int(typeface.face()->size->metrics.ascender >> 6);
  const int descent = int(-typeface.face()->size->metrics.descender >> 6);
  const int block = int(lines.size()) * line_height;
  // Centres the block of lines vertically and places the first baseline so that the
  // ascent-to-descent span sits in the middle of its line. With image height 36, two lines of 16,
  // ascent 12 and descent 3, this gives 2 + 25/2 = 14.
  int baseline = (image.height - block) / 2 + (line_height + ascent - descent) / 2;
  for (const std::string& line : lines) {
    typeface.drawText(image, (image.width - typeface.textWidth(line)) / 2, baseline, line, colour);
    baseline += line_height;
  }
}

void putLe(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void appendIconImage(Bytes& out, int size) {
  putLe(out, 40, 4);        // BITMAPINFOHEADER
  putLe(out, size, 4);
  putLe(out, size * 2, 4);  // colour rows and mask rows
  putLe(out, 1, 2);
  putLe(out, 32, 2);
  putLe(out, 0, 4);
  // 4 bytes per colour pixel plus size * 4 for the mask, which matches the padded mask rows of one
  // 32-bit word each for sizes up to 32.
  putLe(out, std::uint32_t(size * size * 4 + size * 4), 4);
  for (int i = 0; i < 4; ++i) putLe(out, 0, 4);
  // Rows bottom first: an orange rounded square carrying the K of the
  // wordmark, transparent around the corners.
  const int cell = size / 8;
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const bool inside = insideRoundedRect(x, y, size, size, size / 5);
      // The letter uses the wordmark grid scaled to cells of size/8 pixels, starting one cell from
      // the left and half a cell from the top; columns beyond kLetterWidth are dropped. y still
      // counts from the top, so looping it downwards writes the bottom row first while the letter
      // stays upright.
      const int column = (x - cell) / cell - 0, row = (y - cell / 2) / cell;
      const bool letter = x >= cell && y >= cell / 2 && column < wordmark::kLetterWidth && wordmark::filled(column, row);
      // Letter pixels are white and the rest orange; each pixel is written in B, G, R, A order.
      const std::uint8_t r = letter ? 255 : 245, g = letter ? 255 : 75, b = letter ? 255 : 0;
      out.push_back(b);
      out.push_back(g);
      out.push_back(r);
      out.push_back(inside ? 255 : 0);
    }
  }
  // AND mask: 1 bit per pixel, rows padded to 32 bits; all clear because
  // the alpha channel carries the shape.
  out.insert(out.end(), std::size_t(size) * ((size + 31) / 32) * 4, 0);
}

}  // namespace

const std::vector<ButtonArt>& skinButtons() {
  static const std::vector<ButtonArt> buttons{
      {1000, 99, 46, {"Start GPU", "stress test"}}, {161, 90, 23, {"Vantix"}},    {1014, 98, 32, {"Reset All"}},
      {1043, 131, 27, {"Reset All"}},                {1061, 131, 27, {"Log file"}}, {1066, 131, 27, {"Settings"}},
      {1018, 95, 36, {"Start", "benchmark"}},           {164, 95, 36, {"Screenshot"}},
  };
  return buttons;
}

Image skinBackground(const std::string& bold_font_path) {
  constexpr int kWidth = 400, kHeight = 480, kRadius = 36;
  Image image(kWidth, kHeight, 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!insideRoundedRect(x, y, kWidth, kHeight, kRadius)) {
        image.set(x, y, kMagenta);
        continue;
      }
      // A 3-pixel border: pixels inside the outer shape but outside the shape inset by 3, whose
      // radius is 3 smaller.
      const bool border = !insideRoundedRect(x - 3, y - 3, kWidth - 6, kHeight - 6, kRadius - 3) || x < 3 || y < 3 ||
                          x >= kWidth - 3 || y >= kHeight - 3;
      Rgb c = mix({0.10, 0.10, 0.12}, {0.02, 0.02, 0.03}, double(y) / kHeight);
      // Blends from brown at the top into the body gradient by y = 64.
      if (y < 64) c = mix({0.20, 0.08, 0.02}, c, double(y) / 64);  // header band
      image.set(x, y, border ? kOrange : c);
    }
  }
  for (int x = 24; x < kWidth - 24; ++x) image.set(x, 54, kOrange);  // under the header
  drawWordmark(image, 24, 14, 5, kOrange);
  Typeface title(bold_font_path, 18);
  // The title starts 12 pixels to the right of the wordmark, which is kColumns cells of 5 pixels
  // wide starting at x = 24; 44 is the text's baseline.
  title.drawText(image, 24 + 5 * wordmark::kColumns + 12, 44, "Torvane X", {0.9, 0.9, 0.9});
  return image;
}

Image buttonBitmap(const ButtonArt& button, const std::string& bold_font_path) {
  Image image(button.width, button.height, 3);
  for (int y = 0; y < button.height; ++y)
    for (int x = 0; x < button.width; ++x) {
      const bool edge = x == 0 || y == 0 || x == button.width - 1 || y == button.height - 1;
      image.set(x, y, edge ? kOrange : mix({0.30, 0.30, 0.34}, {0.12, 0.12, 0.14}, double(y) / button.height));
    }
  // Buttons at least 30 pixels tall get 13-pixel text; the line height is the text size plus 3.
  const int pixel_size = button.height >= 30 ? 13 : 12;
  Typeface caption(bold_font_path, pixel_size);
  drawCentredLines(image, caption, button.caption_lines, pixel_size + 3, {1, 1, 1});
  return image;
}

Image closeButtonBitmap() {
  constexpr int kWidth = 18, kHeight = 14;
  Image image(kWidth, kHeight, 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Two strokes two pixels wide from corner to corner, inset by three.
      const int u = x - 4, v = y - 2, size = kHeight - 4;
      // Within the 11×11 square starting at (4,2), pixels with |u - v| ≤ 1 lie on one diagonal and
      // those with |u + v - size| ≤ 1 on the other.
      const bool stroke = u >= 0 && u <= size && v >= 0 && v <= size && (std::abs(u - v) <= 1 || std::abs(u + v - size) <= 1);
      image.set(x, y, stroke ? kOrange : Rgb{0.10, 0.10, 0.12});
    }
  return image;
}

Bytes programIcon() {
  const int sizes[] = {32, 16};
  Bytes images[2];
  for (int i = 0; i < 2; ++i) appendIconImage(images[i], sizes[i]);
  Bytes out;
  putLe(out, 0, 2);  // ICONDIR
  putLe(out, 1, 2);
  putLe(out, 2, 2);
  // Image data starts after the 6-byte directory header and one 16-byte entry per image, which is
  // 38 bytes for two images; each entry's offset then advances by the size of the previous image.
  std::uint32_t offset = 6 + 2 * 16;
  for (int i = 0; i < 2; ++i) {
    // Width and height bytes, followed by a zero colour count, a reserved byte, one plane and 32
    // bits per pixel.
    out.push_back(std::uint8_t(sizes[i]));
    out.push_back(std::uint8_t(sizes[i]));
    out.push_back(0);
    out.push_back(0);
    putLe(out, 1, 2);
    putLe(out, 32, 2);
    putLe(out, std::uint32_t(images[i].size()), 4);
    putLe(out, offset, 4);
    offset += std::uint32_t(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes alarmSound() {
  constexpr std::uint32_t kRate = 22050, kSamples = kRate;  // one second
  constexpr std::uint32_t kToneSamples = kRate / 8;         // tones alternate every 125 ms
  Bytes samples;
  std::uint32_t phase = 0;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const std::uint32_t frequency = (i / kToneSamples) % 2 == 0 ? 880 : 660;
    // NOTE: integer phase accumulator and triangle wave, so the file is the
    // same bytes on every machine.
    phase += std::uint32_t((std::uint64_t(frequency) << 32) / kRate);
    const std::int32_t ramp = std::int32_t(phase >> 16);  // 0..65535
    // Folds the top 16 bits of the phase into a triangle: ramp values 0 and 65535 give 32767, and
    // 32767 gives -32767.
    std::int32_t value = std::abs(2 * ramp - 65535) - 32768;
    const std::uint32_t in_tone = i % kToneSamples, fade = kRate / 200;  // 5 ms fades against clicks
    std::int32_t gain = 24;
    // Gain rises from 0 to 24 over the first 110 samples (kRate / 200) of each 2756-sample tone
    // and falls over its last 110; the full 24/64 brings the peak down to about 12287.
    if (in_tone < fade) gain = std::int32_t(24 * in_tone / fade);
    if (kToneSamples - in_tone < fade) gain = std::int32_t(24 * (kToneSamples - in_tone) / fade);
    value = value * gain / 64;
    // Casting through int16_t and masking keeps the 16-bit two's-complement pattern of negative
    // samples.
    putLe(samples, std::uint32_t(std::int16_t(value)) & 0xFFFFu, 2);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  // The RIFF size counts everything after this field: 36 header bytes plus the sample data.
  putLe(out, std::uint32_t(36 + samples.size()), 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(std::uint8_t(c));
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, 1, 2);  // mono
  putLe(out, kRate, 4);
  // Byte rate is 2 bytes per sample for 16-bit mono; the next field is the 2-byte block alignment.
  putLe(out, kRate * 2, 4);
  putLe(out, 2, 2);
  putLe(out, 16, 2);
  for (char c : std::string("data")) out.push_back(std::uint8_t(c));
  putLe(out, std::uint32_t(samples.size()), 4);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}
