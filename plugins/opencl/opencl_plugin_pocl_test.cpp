// The OpenCL information plug-in against the runtime this machine has (under
// 64-bit Wine, PoCL through Wine's opencl.dll): what the plug-in lists must
// equal what the runtime answers when asked directly. Skipped where no
// runtime or no platform exists.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "direct_runtime.h"
#include "opencl_plugin_impl.h"

namespace {

using vexa3d::u32;
using vexa3d::u64;

// The plug-in's text fields hold 127 characters plus the terminator, so the runtime's direct
// answer is cut the same way before comparing; a 300-character platform name compares as its first
// 127 characters.
std::string cut127(const std::string& text) { return text.substr(0, 127); }


// Asks the runtime directly, and also through the plug-in, for the same platforms and devices, and
// requires the two to agree field by field at each index; this holds only if both list them in the
// same order.
TEST(OpenCLPluginOnThisMachine, ListsWhatTheRuntimeReports) {
  cl_test::DirectRuntime direct;
  if (!direct.load()) GTEST_SKIP() << "no OpenCL runtime here";
  const std::vector<cl_platform_id> platforms = direct.platforms();
  if (platforms.empty()) GTEST_SKIP() << "the OpenCL runtime has no platform";

  vexa3d::OpenCLPluginImpl plugin;
  ASSERT_TRUE(plugin.start());
  int num_platforms = 0;
  ASSERT_TRUE(plugin.get_num_platforms(&num_platforms));
  // ASSERT rather than EXPECT: the loop below indexes both lists by p, so a count mismatch must
  // end the test.
  ASSERT_EQ(static_cast<std::size_t>(num_platforms), platforms.size());
  int total_devices = 0;
  for (u32 p = 0; p < platforms.size(); ++p) {
    char vendor[128], name[128], version[128];
    ASSERT_TRUE(plugin.get_platform_info(p, vendor, name, version));
    EXPECT_EQ(name, cut127(direct.platform_text(platforms[p], ClPlatform_Name)));
    EXPECT_EQ(vendor, cut127(direct.platform_text(platforms[p], ClPlatform_Vendor)));
    EXPECT_EQ(version, cut127(direct.platform_text(platforms[p], ClPlatform_Version)));
    const std::vector<cl_device_id> devices = direct.devices(platforms[p]);
    int num_devices = -1;
    ASSERT_TRUE(plugin.get_num_devices(p, &num_devices));
    // Same reason as the platform count: d indexes both the direct device list and the plug-in's
    // records.
    ASSERT_EQ(static_cast<std::size_t>(num_devices), devices.size());
    total_devices += num_devices;
    for (u32 d = 0; d < devices.size(); ++d) {
      const cl_device_id id = devices[d];
      char dvendor[128], dname[128], dversion[128], driver[128];
      ASSERT_TRUE(plugin.get_device_info_strings(p, d, dvendor, dname, dversion, driver));
      EXPECT_EQ(dname, cut127(direct.device_text(id, ClDevice_Name)));
      EXPECT_EQ(dvendor, cut127(direct.device_text(id, ClDevice_Vendor)));
      EXPECT_EQ(dversion, cut127(direct.device_text(id, ClDevice_Version)));
      EXPECT_EQ(driver, cut127(direct.device_text(id, ClDevice_DriverVersion)));

      const cl_device_type type = direct.device_value<cl_device_type>(id, ClDevice_Type);
      int kind = 0;
      ASSERT_TRUE(plugin.get_device_type(p, d, &kind));
      // The expected kind is derived from the bits the way the plug-in reads them: the GPU bit
      // wins, then the CPU bit, and anything else is 4; a GPU that also carries the default bit
      // still expects 1.
      EXPECT_EQ(kind, (type & ClDeviceType_Gpu) ? 1 : (type & ClDeviceType_Cpu) ? 2 : 4);

      int units = 0, clock = 0, power = 0;
      ASSERT_TRUE(plugin.get_device_compute_info(p, d, &units, &clock, &power));
      EXPECT_EQ(static_cast<cl_uint>(units), direct.device_value<cl_uint>(id, ClDevice_MaxComputeUnits));
      EXPECT_EQ(static_cast<cl_uint>(clock), direct.device_value<cl_uint>(id, ClDevice_MaxClockFrequency));
      // The third value is the product of the first two; 16 units at 1215 MHz gives 19440.
      EXPECT_EQ(power, units * clock);

      EXPECT_EQ(plugin.get_device_global_mem_size(p, d),
                direct.device_value<cl_ulong>(id, ClDevice_GlobalMemSize));
      EXPECT_EQ(plugin.get_device_local_mem_size(p, d),
                direct.device_value<cl_ulong>(id, ClDevice_LocalMemSize));
      u64 width = 0, height = 0;
      ASSERT_TRUE(plugin.get_device_image2d_max_size(p, d, &width, &height));
      EXPECT_EQ(width, direct.device_value<std::size_t>(id, ClDevice_Image2dMaxWidth));
      EXPECT_EQ(height, direct.device_value<std::size_t>(id, ClDevice_Image2dMaxHeight));
      EXPECT_EQ(plugin.get_device_max_samplers(p, d),
                direct.device_value<cl_uint>(id, ClDevice_MaxSamplers));

      // The raw extension string goes through extension_names_as_kept, so the comparison is with
      // the names the plug-in keeps, not with every word the runtime sends.
      const std::vector<std::string> expected =
          cl_test::extension_names_as_kept(direct.device_text(id, ClDevice_Extensions));
      // ASSERT so the loop below never asks for an extension index the plug-in lacks.
      ASSERT_EQ(plugin.get_num_device_extensions(p, d), expected.size());
      for (u64 e = 0; e < expected.size(); ++e) {
        EXPECT_EQ(plugin.get_device_extension(p, d, e), expected[e]);
      }
    }
  }
  std::printf("listed %d platform(s), %d device(s)\n", num_platforms, total_devices);
  // Both must report success after a full listing; stop comes first, then terminate releases the
  // runtime.
  EXPECT_TRUE(plugin.stop());
  EXPECT_TRUE(plugin.terminate());
}

}  // namespace
