// The display drivers' registry values as both readers take them: the
// GPU-information library's texts and hardware texts, and the GPU monitor
// plug-in's driver details of an adapter. Every value's presence, type and
// bytes come from the input; the registry keeps to the buffer size it is
// given, answering ERROR_MORE_DATA with the size needed, as Windows does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display_devices.h"
#include "fake_gpuinfo_platform.h"
#include "fuzz_check.h"
#include "registry_values.h"

namespace {

FuzzedDataProvider* g_values = nullptr;
int g_open_keys = 0;
int g_key;

LONG open_key(HKEY, const char*, HKEY* key) {
  if (!g_values->ConsumeBool()) return ERROR_FILE_NOT_FOUND;
  *key = reinterpret_cast<HKEY>(&g_key);
  ++g_open_keys;
  return ERROR_SUCCESS;
}

LONG close_key(HKEY) {
  --g_open_keys;
  return ERROR_SUCCESS;
}

LONG query_value(HKEY, const char*, DWORD* type, BYTE* data, DWORD* size) {
  if (!g_values->ConsumeBool()) return ERROR_FILE_NOT_FOUND;
  const DWORD kinds[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD};
  if (type) *type = g_values->PickValueInArray(kinds);
  const std::vector<uint8_t> bytes = g_values->ConsumeBytes<uint8_t>(g_values->ConsumeIntegralInRange(0, 600));
  if (bytes.size() > *size) {
    *size = DWORD(bytes.size());
    return ERROR_MORE_DATA;
  }
  if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
  *size = DWORD(bytes.size());
  return ERROR_SUCCESS;
}

bool ends_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

// A destination of exactly destSize bytes, so that a write past it is caught.
void library_texts() {
  const unsigned dest_size = g_values->ConsumeIntegralInRange(1, 300);
  std::unique_ptr<char[]> dest(new char[dest_size]);
  memset(dest.get(), 'x', dest_size - 1);
  dest[dest_size - 1] = '\0';
  HKEY key = reinterpret_cast<HKEY>(&g_key);
  readRegistryText(key, "DriverVersion", dest.get(), dest_size);
  FUZZ_CHECK(ends_within(dest.get(), dest_size));
  readRegistryHardwareText(key, "HardwareInformation.AdapterString", dest.get(), dest_size);
  FUZZ_CHECK(ends_within(dest.get(), dest_size));
}

void plugin_driver_details() {
  GpuData gpu;
  gpu_data_construct(&gpu);
  copy_text(gpu.display_device_key, g_values->ConsumeRandomLengthString(200).c_str());
  // Mostly the ids the MatchingDeviceId text will hold, so that the details
  // are read.
  const PciIds ids = pci_ids_of(g_values->ConsumeRandomLengthString(127).c_str());
  gpu.vendor_id = ids.vendor;
  gpu.device_id = ids.device;
  read_driver_registry(&gpu);
  FUZZ_CHECK(ends_within(gpu.reg_driver_version, sizeof gpu.reg_driver_version));
  FUZZ_CHECK(ends_within(gpu.reg_driver_date, sizeof gpu.reg_driver_date));
  FUZZ_CHECK(ends_within(gpu.reg_catalyst_version, sizeof gpu.reg_catalyst_version));
  FUZZ_CHECK(ends_within(gpu.reg_opengl_driver_name, sizeof gpu.reg_opengl_driver_name));
  FUZZ_CHECK(ends_within(gpu.reg_bios_string, sizeof gpu.reg_bios_string));
  FUZZ_CHECK(ends_within(gpu.reg_adapter_string, sizeof gpu.reg_adapter_string));
  FUZZ_CHECK(ends_within(gpu.bios_version, sizeof gpu.bios_version));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider values(data, size);
  g_values = &values;
  GpuInfoPlatform& platform = fakeGpuInfoPlatform();
  platform.regOpenKey = open_key;
  platform.regQueryValue = query_value;
  platform.regCloseKey = close_key;
  if (values.ConsumeBool())
    library_texts();
  else
    plugin_driver_details();
  FUZZ_CHECK(g_open_keys == 0);
  return 0;
}
