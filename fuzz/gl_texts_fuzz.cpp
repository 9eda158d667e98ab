// The driver's GL_VERSION, GL_VENDOR and GL_RENDERER texts: the
// GPU-information library's version, vendor and renderer reading, and the
// stress-test render window's two version readings. The input gives the
// vendor kind the display adapters left, which texts the driver gives, its
// integer version answers, then the texts. Each text sits in a buffer of
// exactly its size, so a read past its end is reported.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "gl_texts.h"
#include "glframework/gl_version_text.h"
#include "hardware_caps.h"

namespace {

// A driver text: null when the driver gives none.
class DriverText {
 public:
  DriverText(FuzzedDataProvider& input, bool given) {
    const std::string text = input.ConsumeRandomLengthString(1024);
    if (!given) return;
    m_length = std::strlen(text.c_str());
    m_bytes.reset(new char[m_length + 1]);
    std::memcpy(m_bytes.get(), text.c_str(), m_length + 1);
  }
  const char* get() const { return m_bytes.get(); }
  size_t length() const { return m_length; }

 private:
  std::unique_ptr<char[]> m_bytes;
  size_t m_length = 0;
};

struct Driver {
  const DriverText* version;
  const DriverText* vendor;
  const DriverText* renderer;
  bool answers_integers;
  int integer_major, integer_minor;
  int renderer_asked;
};
Driver g_driver;

const char* versionText() { return g_driver.version->get(); }
const char* vendorText() { return g_driver.vendor->get(); }
const char* rendererText() {
  ++g_driver.renderer_asked;
  return g_driver.renderer->get();
}
void versionIntegers(int* major, int* minor) {
  if (!g_driver.answers_integers) return;
  *major = g_driver.integer_major;
  *minor = g_driver.integer_minor;
}
const GLTextAnswers kAnswers = {versionText, versionIntegers, vendorText, rendererText};

bool digit(char c) { return c >= '0' && c <= '9'; }

// "D.E" followed by no further digit: a version every reading must agree on.
bool well_formed(const char* text, size_t length) {
  return length >= 3 && digit(text[0]) && text[1] == '.' && digit(text[2]) && (length == 3 || !digit(text[3]));
}

void check_library_version(const DriverText& text) {
  int major = 77, minor = -77;
  const bool read = readGLVersion(kAnswers, major, minor);
  if (!text.get() || text.length() == 0) {
    FUZZ_CHECK(!read && major == 77 && minor == -77);
    return;
  }
  FUZZ_CHECK(read);
  const char* t = text.get();
  if (!digit(t[0])) return;
  if (t[0] >= '3') {
    FUZZ_CHECK(g_driver.answers_integers ? major == g_driver.integer_major && minor == g_driver.integer_minor
                                         : major == t[0] - '0' && minor == 0);
  } else if (well_formed(t, text.length())) {
    FUZZ_CHECK(major == t[0] - '0' && minor == t[2] - '0');
  }
}

// The field holds the text cut to its size, terminated.
void check_field(const char (&field)[GLText_Size], const char* text) {
  FUZZ_CHECK(std::memchr(field, 0, GLText_Size) != nullptr);
  const size_t kept = std::strlen(field);
  FUZZ_CHECK(kept == std::min(std::strlen(text), size_t(GLText_Size - 1)));
  FUZZ_CHECK(std::memcmp(field, text, kept) == 0);
}

void check_library_vendor(int kind_before) {
  char vendor[GLText_Size], renderer[GLText_Size];
  std::memset(vendor, 'v', sizeof vendor);
  std::memset(renderer, 'r', sizeof renderer);
  int kind = kind_before;
  g_driver.renderer_asked = 0;
  const bool read = readGLVendor(kAnswers, vendor, renderer, kind);
  if (!g_driver.vendor->get()) {
    FUZZ_CHECK(!read && std::strcmp(vendor, "n.a.") == 0 && kind == kind_before);
    FUZZ_CHECK(g_driver.renderer_asked == 0 && renderer[0] == 'r');
    return;
  }
  FUZZ_CHECK(read == (g_driver.renderer->get() != nullptr) && g_driver.renderer_asked == 1);
  check_field(vendor, g_driver.vendor->get());
  check_field(renderer, g_driver.renderer->get() ? g_driver.renderer->get() : "n.a.");
  if (kind_before != VendorKind_None)
    FUZZ_CHECK(kind == kind_before);
  else
    FUZZ_CHECK(kind == VendorKind_Nvidia || kind == VendorKind_Amd || kind == VendorKind_S3 ||
               kind == VendorKind_Other);
}

// The render window's readings: the pair its level check uses and the
// leading characters its creation uses, against each other and against the
// library's reading of the same text.
void check_render_window_version(const DriverText& text) {
  const char* t = text.get();
  int pair_major = 0, pair_minor = 0;
  const bool pair = Trelm_ReadVersionPair(t, &pair_major, &pair_minor);
  if (!t) {
    FUZZ_CHECK(!pair);
    return;
  }
  int major = 55, minor = -55;
  const bool ask_integers = Trelm_ReadLeadingVersion(t, &major, &minor);
  if (ask_integers) FUZZ_CHECK(minor == -55);
  if (!digit(t[0])) return;
  const GLVersionText library = parseGLVersionText(t);
  FUZZ_CHECK(library.major == major && library.askIntegers == ask_integers);
  // NOTE: a third character past ASCII reads as a negative number in the
  // library's (char) and as a large one in the render window's (GLubyte):
  // no version either way.
  const bool ascii_third = t[1] && static_cast<unsigned char>(t[2]) < 0x80;
  if (!ask_integers && ascii_third) FUZZ_CHECK(library.minor == minor);
  if (well_formed(t, text.length())) {
    FUZZ_CHECK(pair && pair_major == t[0] - '0' && pair_minor == t[2] - '0');
    FUZZ_CHECK(major == pair_major && (ask_integers || minor == pair_minor));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int kind_before = input.ConsumeIntegralInRange<int>(VendorKind_None, VendorKind_Other);
  const bool version_given = input.ConsumeBool();
  const bool vendor_given = input.ConsumeBool();
  const bool renderer_given = input.ConsumeBool();
  g_driver.answers_integers = input.ConsumeBool();
  g_driver.integer_major = input.ConsumeIntegral<int>();
  g_driver.integer_minor = input.ConsumeIntegral<int>();
  const DriverText version(input, version_given);
  const DriverText vendor(input, vendor_given);
  const DriverText renderer(input, renderer_given);
  g_driver.version = &version;
  g_driver.vendor = &vendor;
  g_driver.renderer = &renderer;

  check_library_version(version);
  check_library_vendor(kind_before);
  check_render_window_version(version);
  return 0;
}
