// Writes the fuzz targets' seed corpora and the options file's dictionary
// into the folder given (fuzz/ in the repository), from the product's own
// writers and the test fixtures: hardware-monitor blocks of the fixture, the
// options file as the program writes it, a mesh as the plug-in cooks it,
// tiny images of every kind the texture loader decodes, and scripts of
// calls with host records for the physics plug-in.
// The driver-answer targets read their inputs through FuzzedDataProvider;
// their seeds are byte patterns that answer "success" with small numbers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app_state.h"
#include "hw_monitor_block.h"
#include "hw_monitor_values.h"
#include "malloc_foundation.h"
#include "mesh_streams.h"
#include "px_cooking.h"
#include "startup_options.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

using Bytes = std::vector<uint8_t>;

namespace {

std::string g_root;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

void write_file(const std::string& path, const Bytes& content) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file || fwrite(content.data(), 1, content.size(), file) != content.size()) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(1);
  }
  fclose(file);
}

void seed(const std::string& target, const std::string& name, const Bytes& content) {
  const std::string folder = g_root + "/corpus/" + target;
  mkdir((g_root + "/corpus").c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  write_file(folder + "/" + name, content);
}

Bytes block(uint32_t signature, uint32_t gpus, const char* variant) {
  Bytes image = hw_monitor_block_image(hw_monitor_sample_plan(signature, gpus));
  hw_monitor_apply_variant(variant, &image);
  return image;
}

Bytes tool_byte(uint32_t signature) { return Bytes{uint8_t(signature == kKovatuneSignature ? 1 : 0)}; }

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes u32(uint32_t value) { return Bytes{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}; }

void hw_monitor_seeds() {
  for (uint32_t signature : {kThrustlineSignature, kKovatuneSignature}) {
    const std::string tool = signature == kKovatuneSignature ? "kovatune" : "thrustline";
    seed("hw_monitor_parse", tool + "_valid", joined({tool_byte(signature), block(signature, 1, "valid")}));
    seed("hw_monitor_parse", tool + "_no_nul", joined({tool_byte(signature), block(signature, 1, "no_nul")}));
    const Bytes first = block(signature, 1, "valid");
    for (const char* rewrite : {"dead", "entry_table_wraps"}) {
      seed("hw_monitor_reread", tool + "_then_" + rewrite,
           joined({tool_byte(signature), u32(uint32_t(first.size())), first, block(signature, 1, rewrite)}));
    }
  }
}

// An ASCII text as a file saved as UTF-16 with its byte-order mark.
Bytes utf16_file(const std::string& text, bool big_endian) {
  Bytes bytes = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (const char c : text) {
    bytes.push_back(big_endian ? 0 : uint8_t(c));
    bytes.push_back(big_endian ? uint8_t(c) : 0);
  }
  return bytes;
}

// An options file with each attribute of `edits` (key="value") in place of
// the one of that key.
std::string with_values(std::string file, std::initializer_list<const char*> edits) {
  for (const char* edit : edits) {
    const std::string key = std::string(edit, strchr(edit, '=') + 2);
    const size_t at = file.find(key);
    file.replace(at, file.find('"', at + key.size()) + 1 - at, edit);
  }
  return file;
}

void options_seeds() {
  std::unique_ptr<cAppState> app(new cAppState);
  seed("options_file", "defaults", bytes_of(formatStartupOptions(*app)));
  seed("options_file", "defaults_utf16le", utf16_file(formatStartupOptions(*app), false));
  seed("options_file", "defaults_utf16be", utf16_file(formatStartupOptions(*app), true));
  strcpy(app->custom_bkg_img, "C:\\R&D \"<pictures>\"\\sky.png");
  app->screenshots_folder = "D:\\shots & more";
  app->max_gpu_load = 87.5f;
  seed("options_file", "texts_and_entities", bytes_of(formatStartupOptions(*app)));
  // Saved as UTF-8 with its byte-order mark: a character the Western code
  // page holds, one it lacks, and bytes of no UTF-8 sequence.
  app->screenshots_folder = "D:\\shots\\caf\xC3\xA9\\";
  strcpy(app->custom_bkg_img, "C:\\\xF0\x9F\x98\x80.png");
  strcpy(app->custom_fur_diffuse_map, "C:\\fur\xE9\xC0\xAF.png");
  seed("options_file", "utf8_mark_and_accents", bytes_of("\xEF\xBB\xBF" + formatStartupOptions(*app)));
  // Saved as UTF-8 without a mark, Notepad's default: a character the
  // Western code page holds and one it lacks. Edited into the written file,
  // which the writer itself keeps from reading as UTF-8.
  seed("options_file", "utf8_no_mark",
       bytes_of(with_values(formatStartupOptions(cAppState()), {"screenshots_folder=\"D:\\R\xC3\xA9sultats\\\"",
                                                                "custom_bkg_img=\"C:\\\xC4\x81.png\""})));
  // "Ã©" saved so: in the Western code page it is the bytes of "é" in UTF-8,
  // which the writer must not leave to read as UTF-8.
  seed("options_file", "utf8_no_mark_of_a_utf8_pair",
       bytes_of(with_values(formatStartupOptions(cAppState()), {"screenshots_folder=\"D:\\\xC3\x83\xC2\xA9\""})));
  // Numbers at and past the ends of the int range, as irrXML's integer
  // accessor wraps some of them.
  seed("options_file", "ints_past_the_range",
       bytes_of(with_values(formatStartupOptions(cAppState()),
                            {"width=\"5000000000\"", "height=\"-2147483648\"", "scanner_polling_interval=\"3000000000\"",
                             "dlgbox_pos_x=\"-9999999999\"", "gpu_temp_threshold=\"2147483647\""})));

  // The dictionary: every key of the file, from the list the reader uses.
  std::string dict = "\"<?xml version=\\\"1.0\\\"?>\"\n\"<kova_torvane>\"\n\"</kova_torvane>\"\n"
                     "\"<startup_options\"\n\"/>\"\n\"=\\\"\"\n\"&amp;\"\n\"&#x41;\"\n\"<!--\"\n\"-->\"\n"
                     "\"<![CDATA[\"\n\"]]>\"\n\"\\xFE\\xFF\"\n\"\\xFF\\xFE\"\n\"\\xEF\\xBB\\xBF\"\n"
                     "\"\\xC3\\xA9\"\n\"\\xF0\\x9F\\x98\\x80\"\n\"\\xED\\xA0\\x80\"\n\"5000000000\"\n\"2147483648\"\n";
#define OPTION_KEY(key) dict += "\"" #key "=\\\"\"\n";
#define OPTION_INT(key, usable) OPTION_KEY(key)
#define OPTION_INT_AS_FLOAT(key) OPTION_KEY(key)
#define OPTION_FLOAT_AS_INT(key) OPTION_KEY(key)
#define OPTION_FLOAT(key) OPTION_KEY(key)
#define OPTION_BOOL(key) OPTION_KEY(key)
#define OPTION_PATH(key) OPTION_KEY(key)
#define OPTION_TEXT(key) OPTION_KEY(key)
#define OPTION_WRITE_ONLY_BOOL(key) OPTION_KEY(key)
#define OPTION_READ_ONLY_BOOL(key) OPTION_KEY(key)
#include "startup_options.inc"
#undef OPTION_KEY
  write_file(g_root + "/dict/options_file.dict", bytes_of(dict));
}

void mesh_seeds() {
  using namespace physx;
  static MallocAllocator allocator;
  static QuietErrors errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
  // A unit quad of two triangles, as the plug-in cooks a host mesh.
  const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
  PxTriangleMeshDesc desc;
  desc.points = {4, 12, points};
  desc.triangles = {2, 12, triangles};
  physx3::MeshOutputStream stream;
  if (!cooking->cookTriangleMesh(desc, stream)) exit(1);
  seed("mesh_stream", "quad_cooked", joined({Bytes{0}, Bytes(stream.data(), stream.data() + stream.size())}));
  Bytes description{1};
  description.insert(description.end(), reinterpret_cast<const uint8_t*>(points),
                     reinterpret_cast<const uint8_t*>(points) + sizeof points);
  description.insert(description.end(), reinterpret_cast<const uint8_t*>(triangles),
                     reinterpret_cast<const uint8_t*>(triangles) + sizeof triangles);
  seed("mesh_stream", "quad_description", description);
  cooking->release();
  foundation->release();
}

void text_seeds() {
  seed("command_line", "scan", bytes_of("kova_torvane.exe /scan /max_scan_time=10"));
  seed("command_line", "every_option",
       bytes_of("/info /toon /use_microsecond_timer /gpu_sensors_sampling_interval_ms=500 "
                "/display_gpu_load_limiter_delay /disable_dc /reverse_gpu_index=1"));
  seed("pci_ids", "nvidia", bytes_of("PCI\\VEN_10DE&DEV_1B80&SUBSYS_119E10DE&REV_A1"));
  seed("pci_ids", "amd", bytes_of("PCI\\VEN_1002&DEV_687F&SUBSYS_0B361002&REV_C1"));
  seed("pci_ids", "short", bytes_of("PCI\\VEN_8086&DEV_"));
  seed("extension_lists", "opencl",
       bytes_of(std::string(1, '\3') + "cl_khr_fp64 cl_khr_icd  cl_khr_global_int32_base_atomics\tcl_x "));
  seed("extension_lists", "long_name", bytes_of(std::string(1, '\0') + std::string(200, 'n') + " GL_ARB_a GL_ARB_a"));
}

// The GL texts target: the texts at the front, each ended as
// FuzzedDataProvider ends a text (a backslash and another byte); at the back,
// read from the end, the vendor kind the adapters left, which texts are
// given, whether the integer queries answer, and their two answers.
struct GLTextSeed {
  const char* name;
  const char* version;
  const char* vendor;
  const char* renderer;  // null: the driver gives none
  uint8_t kind_before;
  bool answers_integers;
  int major, minor;
};

Bytes provider_int(int value) {
  const uint32_t raw = uint32_t(value) - uint32_t(INT32_MIN);
  return Bytes{uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16), uint8_t(raw >> 24)};
}

void gl_text_seeds() {
  const GLTextSeed seeds[] = {
      {"nvidia_2_1", "2.1.2 NVIDIA 340.52", "NVIDIA Corporation", "GeForce GTX 280/PCIe/SSE2", 0, false, 0, 0},
      {"mesa_4_5", "4.5 (Compatibility Profile) Mesa 22.3.6", "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", 0, true, 4,
       5},
      {"ati_3_3", "3.3.0", "ATI Technologies Inc.", "AMD Radeon HD 5800 Series", 2, true, 3, 3},
      {"short_no_renderer", "2", "S3 Graphics", nullptr, 0, false, 0, 0},
  };
  for (const GLTextSeed& s : seeds) {
    const std::string end = "\\\n";
    const std::string texts = s.version + end + s.vendor + end + (s.renderer ? s.renderer : "") + end;
    const Bytes back = joined({provider_int(s.minor), provider_int(s.major),
                               Bytes{uint8_t(s.answers_integers), uint8_t(s.renderer != nullptr), 1, 1, s.kind_before}});
    seed("gl_texts", s.name, joined({bytes_of(texts), back}));
  }
}

void append_bytes(void* context, void* data, int size) {
  Bytes* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A width x height picture of `channels` bytes a pixel, a ramp in each.
Bytes picture(int width, int height, int channels) {
  Bytes pixels(size_t(width) * height * channels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 53);
  return pixels;
}

// Widths 3, 6 and 8 give the three unpack alignments of an RGB upload; one
// image is wider than the fake driver's maximum texture size.
void image_seeds() {
  struct Kind {
    const char* name;
    int width, height, channels;
  };
  const Kind kinds[] = {
      {"rgb_3x2", 3, 2, 3}, {"grey_6x2", 6, 2, 1}, {"rgba_8x2", 8, 2, 4}, {"wide_4097x1", 4097, 1, 1}};
  for (const Kind& k : kinds) {
    const Bytes pixels = picture(k.width, k.height, k.channels);
    const std::string name = k.name;
    Bytes png, bmp, tga, jpg;
    stbi_write_png_to_func(append_bytes, &png, k.width, k.height, k.channels, pixels.data(), 0);
    seed("texture_image", name + ".png", png);
    if (k.width > 8) continue;
    stbi_write_bmp_to_func(append_bytes, &bmp, k.width, k.height, k.channels, pixels.data());
    stbi_write_tga_to_func(append_bytes, &tga, k.width, k.height, k.channels, pixels.data());
    stbi_write_jpg_to_func(append_bytes, &jpg, k.width, k.height, k.channels, pixels.data(), 90);
    seed("texture_image", name + ".bmp", bmp);
    seed("texture_image", name + ".tga", tga);
    seed("texture_image", name + ".jpg", jpg);
  }
  seed("texture_image", "rgb_3x2.ppm", joined({bytes_of("P6\n3 2\n255\n"), picture(3, 2, 3)}));
  seed("texture_image", "grey_3x2.pgm", joined({bytes_of("P5\n3 2\n255\n"), picture(3, 2, 1)}));
  // A header that claims more pixels than the loader takes: 16384 x 16384.
  seed("texture_image", "huge.png",
       Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x40, 0, 0, 0, 0x40,
             0, 8, 2, 0, 0, 0, 0, 0, 0, 0});
}

// FuzzedDataProvider takes bytes from the front and numbers from the back:
// a run of small bytes answers every status with success and every count and
// size with a small number.
void answer_seeds() {
  for (const char* target :
       {"cl_runtime_answers", "opencl_catalogue", "registry_texts", "nvidia_records", "library_nvidia_records",
        "amd_records", "library_amd_records"}) {
    seed(target, "small_answers", Bytes(2048, 0x03));
    Bytes mixed(4096);
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = uint8_t((i * 37) ^ (i >> 3));
    seed(target, "mixed_answers", mixed);
  }
}

// An input for a target that reads it through FuzzedDataProvider: bytes
// are taken from the front, numbers from the back, each highest byte first,
// in as many bytes as its range needs.
class ProviderInput {
 public:
  void number(int64_t min, int64_t max, int64_t value) {
    const uint64_t range = uint64_t(max) - uint64_t(min), offset = uint64_t(value) - uint64_t(min);
    int bytes = 0;
    while (bytes < 8 && (range >> (8 * bytes)) > 0) ++bytes;
    for (int b = bytes - 1; b >= 0; --b) m_back.push_back(uint8_t(offset >> (8 * b)));
  }
  void whole(uint64_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) m_back.push_back(uint8_t(value >> (8 * b)));
  }
  void boolean(bool value) { number(0, 255, value); }
  template <class T>
  void raw(const T* values, size_t count) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
    m_front.insert(m_front.end(), bytes, bytes + count * sizeof(T));
  }
  Bytes bytes() const { return joined({m_front, Bytes(m_back.rbegin(), m_back.rend())}); }

 private:
  Bytes m_front, m_back;
};

// The script calls of the physics_records target, in the order it reads
// them (see physics_records_fuzz.cpp).
enum PhysicsCall { kCreateMesh, kCreateCloth, kUpdateMesh, kParticlesFromMesh, kCreateParticles, kSynchronise,
                   kDamagedRecord, kFeedPool, kStep };

void call(ProviderInput& in, PhysicsCall which) { in.number(0, 8, which); }

// A columns x rows grid of 0.25 m squares at height 1, two triangles a
// square, 32-bit indices; the first row pinned (inverse weight 0).
void grid_mesh(ProviderInput& in, int columns, int rows) {
  const int vertices = columns * rows, faces = 2 * (columns - 1) * (rows - 1);
  in.number(1, 256, vertices);
  in.number(0, 256, faces);
  in.boolean(false);  // 32-bit indices
  in.boolean(false);  // small coordinates
  for (int v = 0; v < vertices; ++v) {
    in.number(-8, 8, v % columns);
    in.number(-8, 8, 4);
    in.number(-8, 8, v / columns);
    in.number(0, 2, v < columns ? 0 : 2);
  }
  std::vector<uint32_t> indices;
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < columns; ++c) {
      const uint32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      indices.insert(indices.end(), {a, d, b, b, d, e});
    }
  in.raw(indices.data(), indices.size());
  in.boolean(false);  // indices as they are
  in.whole(32, 4);    // index width
  in.number(0, vertices, vertices);
  in.number(0, faces, faces);
  in.whole(4, 4);  // position components
  in.whole(1, 1);  // positions kept plain
}

void physics_seeds() {
  ProviderInput cloth;
  call(cloth, kCreateCloth);
  grid_mesh(cloth, 4, 4);
  cloth.number(-4, 4, 0);  // height
  cloth.boolean(false);    // gpu
  for (int i = 0; i < 3; ++i) call(cloth, kStep);
  call(cloth, kUpdateMesh);
  cloth.boolean(false);  // its own mesh
  cloth.boolean(true);   // positions
  cloth.boolean(true);   // normals
  call(cloth, kCreateMesh);
  grid_mesh(cloth, 2, 2);
  cloth.boolean(false);  // density 0: static
  seed("physics_records", "hanging_cloth_over_a_floor", cloth.bytes());

  const int max = 16;
  ProviderInput particles;
  call(particles, kCreateParticles);
  particles.number(1, 128, max);
  particles.boolean(false);  // init
  particles.boolean(false);  // gpu
  particles.boolean(true);   // a particle system, not a fluid
  std::vector<float> places(3 * max);
  for (size_t i = 0; i < places.size(); ++i) places[i] = float(i % 7) * 0.5f;
  const std::vector<float> still(3 * max, 0.0f);
  for (int round = 0; round < 2; ++round) {
    call(particles, kSynchronise);
    particles.number(0, max, round == 0 ? 8 : 0);  // spawned
    for (int k = 0; k < (round == 0 ? 8 : 0); ++k) {
      particles.whole(k * 2, 8);
      particles.boolean(true);
    }
    particles.number(0, max, round == 0 ? 0 : 2);  // killed
    for (int k = 0; k < (round == 0 ? 0 : 2); ++k) {
      particles.whole(k * 2 + 2, 8);
      particles.boolean(true);
    }
    particles.raw(places.data(), places.size());
    particles.raw(still.data(), still.size());
    call(particles, kStep);
  }
  call(particles, kFeedPool);
  particles.boolean(true);  // the system's size
  particles.raw(places.data(), places.size());
  particles.whole(1, 1);     // positions kept plain
  particles.boolean(true);   // into the pool
  seed("physics_records", "particles_spawned_killed_and_pooled", particles.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_seeds FUZZ_FOLDER\n");
    return 2;
  }
  g_root = argv[1];
  mkdir((g_root + "/dict").c_str(), 0755);
  hw_monitor_seeds();
  options_seeds();
  mesh_seeds();
  text_seeds();
  gl_text_seeds();
  answer_seeds();
  image_seeds();
  physics_seeds();
  return 0;
}
