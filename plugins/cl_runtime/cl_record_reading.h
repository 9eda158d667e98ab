// What both plug-ins read the same way into their own platform and device
// records: the record types differ, the field names and queries do not.
// Texts are copied only when their query succeeds, so a failed query leaves
// the field empty.
#pragma once

#include "cl_extension_names.h"
#include "cl_info_query.h"

namespace kova_cl {

const std::size_t kMinDeviceExtensionName = 3;  // shorter device extension names are not kept

// vendor, name, profile and version.
template <class PlatformRecord>
void read_platform_texts(const ClQueryApi& api, cl_platform_id id, PlatformRecord* platform) {
  char buffer[kTextBufferSize];
  if (query_platform_text(api, id, ClPlatform_Vendor, buffer)) copy_text128(platform->vendor, buffer);
  if (query_platform_text(api, id, ClPlatform_Name, buffer)) copy_text128(platform->name, buffer);
  if (query_platform_text(api, id, ClPlatform_Profile, buffer)) copy_text128(platform->profile, buffer);
  if (query_platform_text(api, id, ClPlatform_Version, buffer)) copy_text128(platform->version, buffer);
}

// name, vendor, driver version, profile and version, then type, vendor id,
// compute units, clock and their product.
template <class DeviceRecord>
void read_device_identity(const ClQueryApi& api, cl_device_id id, DeviceRecord* device) {
  char buffer[kTextBufferSize];
  if (query_device_text(api, id, ClDevice_Name, buffer)) copy_text128(device->name, buffer);
  if (query_device_text(api, id, ClDevice_Vendor, buffer)) copy_text128(device->vendor, buffer);
  if (query_device_text(api, id, ClDevice_DriverVersion, buffer)) {
    copy_text128(device->driverVersion, buffer);
  }
  if (query_device_text(api, id, ClDevice_Profile, buffer)) copy_text128(device->profile, buffer);
  if (query_device_text(api, id, ClDevice_Version, buffer)) copy_text128(device->version, buffer);
  device->type = query_device_number(api, id, ClDevice_Type, sizeof(cl_device_type));
  device->vendorId = query_device_number(api, id, ClDevice_VendorId, sizeof(cl_uint));
  device->computeUnits = query_device_number(api, id, ClDevice_MaxComputeUnits, sizeof(cl_uint));
  device->maxClockMHz = query_device_number(api, id, ClDevice_MaxClockFrequency, sizeof(cl_uint));
  device->computePower = device->computeUnits * device->maxClockMHz;
}

// The extension list, split; names shorter than min_length are skipped.
template <class Record>
void read_device_extensions(const ClQueryApi& api, cl_device_id id, Record* device) {
  std::string text;
  if (query_device_extensions(api, id, &text)) {
    split_extension_names(text.c_str(), kMinDeviceExtensionName, &device->extensions);
  }
}

}  // namespace kova_cl
