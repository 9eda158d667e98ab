// kova_assetgen: writes every generated asset of the data library and of
// the stress-test program into one folder. The same inputs give the same
// bytes on every machine.
//
//   kova_assetgen --out DIR --texts DIR --font FILE --bold-font FILE
//     --texts  folder of the data library's text buffers (scripts, scenes,
//              kernel source), copied unchanged
//     --font   typeface of the bitmap-font page
//     --bold-font  typeface of the button captions
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "font_page.h"
#include "logo_mesh_builder.h"
#include "pictures.h"
#include "program_art.h"

namespace {

enum Tail { Tail_None, Tail_Pages, Tail_Zeros };

struct BufferRow {
  int row;
  const char* key;
  const char* file;
  int width, height, channels;
  Tail tail;
};

const BufferRow kRows[] = {
#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  {row, key, file, width, height, channels, tail},
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER
};

constexpr int kJpegQuality = 90;
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kZeroRunBytes = 24000;

struct Options {
  std::string out, texts, font, bold_font;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  const std::map<std::string, std::string*> flags{
      {"--out", &options.out}, {"--texts", &options.texts}, {"--font", &options.font}, {"--bold-font", &options.bold_font}};
  for (int i = 1; i < argc; ++i) {
    const auto it = flags.find(argv[i]);
    if (it == flags.end() || i + 1 >= argc) throw std::runtime_error(std::string("unknown or incomplete option ") + argv[i]);
    *it->second = argv[++i];
  }
  for (const auto& flag : flags)
    if (flag.second->empty()) throw std::runtime_error("missing option " + flag.first);
  return options;
}

// Bytes after the picture's end marker, as the table asks.
void appendTail(Bytes& jpeg, Tail tail) {
  if (tail == Tail_Pages) jpeg.resize((jpeg.size() / kPageBytes + 1) * kPageBytes, 0);
  if (tail == Tail_Zeros) jpeg.resize(jpeg.size() + kZeroRunBytes, 0);
}

void writeDataLibraryBuffers(const Options& options, const FontPage& font) {
  std::map<std::string, std::string> written;  // file -> key that produced it
  for (const BufferRow& row : kRows) {
    Bytes bytes;
    if (std::strcmp(row.key, "trebuchet_0.jpg") == 0) {
      bytes = encodeJpeg(font.page, kJpegQuality);
    } else if (std::strcmp(row.key, "font_trebuchet") == 0) {
      bytes.assign(font.descriptor.begin(), font.descriptor.end());
    } else if (row.channels == 0) {
      bytes = readFile(options.texts + "/" + row.file);
    } else {
      bytes = encodeJpeg(dataLibraryPicture(row.key, row.width, row.height, row.channels), kJpegQuality);
      appendTail(bytes, row.tail);
    }
    const auto previous = written.find(row.file);
    if (previous != written.end()) {
      // Two keys sharing one file must produce the same bytes.
      if (readFile(options.out + "/" + row.file) != bytes)
        throw std::runtime_error(std::string(row.key) + " and " + previous->second + " share a file but differ");
      continue;
    }
    writeFile(options.out + "/" + row.file, bytes);
    written.emplace(row.file, row.key);
  }
}

void writeProgramAssets(const Options& options) {
  const std::string& out = options.out;
  writeFile(out + "/torvane_fur_colour.jpg", encodeJpeg(furColourMap(), 75));
  writeFile(out + "/torvane_tess_background.jpg", encodeJpeg(tessBackgroundMap(), kJpegQuality));
  writeFile(out + "/torvane_tess_surface.jpg", encodeJpeg(tessSurfaceColourMap(), kJpegQuality));
  writeFile(out + "/torvane_tess_normal.jpg", encodeJpeg(tessSurfaceNormalMap(), kJpegQuality));
  writeFile(out + "/torvane_skin_159.bmp", encodeBmp(skinBackground(options.bold_font)));
  for (const ButtonArt& button : skinButtons())
    writeFile(out + "/torvane_button_" + std::to_string(button.resource_id) + ".bmp",
              encodeBmp(buttonBitmap(button, options.bold_font)));
  writeFile(out + "/torvane_close_153.bmp", encodeBmp(closeButtonBitmap()));
  writeFile(out + "/torvane_icon_168.ico", programIcon());
  writeFile(out + "/trvn_alarm.wav", alarmSound());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parseOptions(argc, argv);
    writeDataLibraryBuffers(options, buildFontPage(options.font));
    writeFile(options.out + "/kova_logo.mesh", buildLogoMesh());
    writeProgramAssets(options);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kova_assetgen: %s\n", e.what());
    return 1;
  }
}
