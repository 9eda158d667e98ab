// Device-id texts (PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr) read by the
// GPU-information library and by the GPU monitor plug-in. Where the text is
// long enough and plain ASCII, both must read the same four ids.
#include <cstdint>
#include <cstring>
#include <string>

#include "display_devices.h"
#include "fuzz_check.h"
#include "hardware_caps.h"

namespace {

typedef bool (*GroupParser)(const char*, HardwareCaps::PciRawChars*, int*);

// The raw characters land in exactly their four bytes: the byte after them
// keeps its mark.
int library_group(const char* text, GroupParser parse) {
  struct {
    HardwareCaps::PciRawChars raw;
    char after;
  } out;
  memset(&out, 'x', sizeof out);
  int value = -1;
  FUZZ_CHECK(parse(text, &out.raw, &value));
  FUZZ_CHECK(out.after == 'x');
  return value;
}

bool plain_ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The texts come from fields of 128 bytes, terminated.
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 127));
  const char* c_text = text.c_str();

  const int vendor = library_group(c_text, HardwareCaps::parsePCIVendorId);
  const int device = library_group(c_text, HardwareCaps::parsePCIDeviceId);
  const int sub_vendor = library_group(c_text, HardwareCaps::parsePCISubVendorId);
  const int sub_device = library_group(c_text, HardwareCaps::parsePCISubDeviceId);
  FUZZ_CHECK(!HardwareCaps::parsePCIVendorId(nullptr, nullptr, nullptr));

  const PciIds ids = pci_ids_of(c_text);
  if (strlen(c_text) >= 37 && plain_ascii(text)) {
    FUZZ_CHECK(uint32_t(vendor) == ids.vendor && uint32_t(device) == ids.device);
    FUZZ_CHECK(uint32_t(sub_vendor) == ids.subsys_vendor && uint32_t(sub_device) == ids.subsys_device);
  }
  const PciIds none = pci_ids_of(nullptr);
  FUZZ_CHECK(none.vendor == 0xFFFFFFFFu && none.device == 0xFFFFFFFFu);
  return 0;
}
