// An OpenCL information plug-in with one made-up platform of two devices,
// for the host's end-to-end run: the host reaches it through the interface
// slots of vexa3d::OpenCLPlugin, across the library boundary.
#include <cstdio>

#include "plugin_frame.h"
#include "vexa3d/opencl_plugin.h"

namespace {

// Writes at most 128 bytes including the terminator and truncates longer text; a null buffer is
// skipped, so callers may request only some fields.
void copy_out(char* out, const char* text) {
  if (out != nullptr) std::snprintf(out, 128, "%s", text);
}

}  // namespace

// Each query answers for platform 0 only, and devices 0 and 1 only.
class FakeOpenCL : public kova_frame::PluginFrame<FakeOpenCL, vexa3d::OpenCLPlugin> {
 public:
  FakeOpenCL() { set_identity("FakeOpenCL", "Made-up OpenCL platform.", vexa3d::PLUGIN_TYPE_OPENCL); }
  ~FakeOpenCL() {}

  bool get_num_platforms(int* count) override {
    // Only the platform count is refused until the frame's m_started flag is set; the other
    // queries answer in any state.
    if (count == nullptr || !m_started) return false;
    *count = 1;
    return true;
  }
  bool get_platform_info(vexa3d::u32 platform, char* vendor, char* name, char* version) override {
    if (platform != 0) return false;
    copy_out(vendor, "KOVA");
    copy_out(name, "Fake Platform");
    copy_out(version, "OpenCL 1.2");
    return true;
  }
  bool get_num_devices(vexa3d::u32 platform, int* count) override {
    if (platform != 0 || count == nullptr) return false;
    *count = 2;
    return true;
  }
  bool get_device_info_strings(vexa3d::u32 platform, vexa3d::u32 device, char* vendor, char* name,
                               char* version, char* driver_version) override {
    // Device index 1 yields the name "Fake Device 1".
    if (platform != 0 || device > 1) return false;
    char text[32];
    std::snprintf(text, sizeof(text), "Fake Device %u", device);
    copy_out(vendor, "KOVA");
    copy_out(name, text);
    copy_out(version, "OpenCL 1.2");
    copy_out(driver_version, "1.0");
    return true;
  }
  // The remaining queries report nothing: false, 0 or nullptr.
  bool get_device_type(vexa3d::u32, vexa3d::u32, int*) override { return false; }
  bool get_device_compute_info(vexa3d::u32, vexa3d::u32, int*, int*, int*) override { return false; }
  vexa3d::u64 get_num_device_extensions(vexa3d::u32, vexa3d::u32) override { return 0; }
  const char* get_device_extension(vexa3d::u32, vexa3d::u32, vexa3d::u64) override { return nullptr; }
  vexa3d::u64 get_device_global_mem_size(vexa3d::u32, vexa3d::u32) override { return 0; }
  vexa3d::u64 get_device_local_mem_size(vexa3d::u32, vexa3d::u32) override { return 0; }
  bool get_device_image2d_max_size(vexa3d::u32, vexa3d::u32, vexa3d::u64*, vexa3d::u64*) override {
    return false;
  }
  bool get_device_image3d_max_size(vexa3d::u32, vexa3d::u32, vexa3d::u64*, vexa3d::u64*,
                                   vexa3d::u64*) override {
    return false;
  }
  vexa3d::u64 get_device_max_samplers(vexa3d::u32, vexa3d::u32) override { return 0; }
};

KOVA_PLUGIN_FACTORY(FakeOpenCL)
