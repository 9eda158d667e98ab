// The stress-test program's own artwork: the main dialog's skin and button
// bitmaps, the program icon and the alarm sound.
#pragma once

#include <string>
#include <vector>

#include "image.h"

struct ButtonArt {
  int resource_id;
  int width, height;
  std::vector<std::string> caption_lines;
};

// The skin's button bitmaps: resource ids, sizes and captions.
const std::vector<ButtonArt>& skinButtons();

// Background of the main dialog, 400 x 480; magenta (255, 0, 255) marks
// the transparent parts of the window.
Image skinBackground(const std::string& bold_font_path);
Image buttonBitmap(const ButtonArt& button, const std::string& bold_font_path);
// The main dialog's close button picture, an orange cross, 18 x 14.
Image closeButtonBitmap();

// Icon file with 32 x 32 and 16 x 16 images of 32 bits.
Bytes programIcon();

// A short two-tone alarm, 16-bit mono PCM WAV.
Bytes alarmSound();
