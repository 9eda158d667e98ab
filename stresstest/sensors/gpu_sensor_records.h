// Per-GPU sensor records of the stress-test program, in the library's GPU
// order after sorting by bus number. Temperatures in degrees C, clocks in
// MHz, voltages in volts, loads and power in percent.
//
// NOTE: the UI thread fills the identity fields before the monitoring thread
// starts; from then on the monitoring thread alone writes the sensor fields.
// Readers (the main dialog's GPU lines and temperature protection through
// copyGpuRecord and firstGpuAtOrAboveTemperature, the render loop, the
// on-screen information, the stop log) take no lock: every field is one
// aligned 32-bit value (or text written once at start-up), so a reader sees
// each field from one poll or the next, and one record may mix two polls;
// nothing they show depends on two fields agreeing.
// The array itself never changes under a reader: detectGpus builds it before
// the monitoring and render threads exist, and freeGpuRecords runs only
// after both have ended (a monitoring thread that never ends leaves it to
// the process end).
#pragma once

#include "gpu_sensor_record.h"

#include <cstddef>

#ifndef BRAND_PCI_VENDOR_ID
#error "BRAND_PCI_VENDOR_ID (the PCI subsystem vendor id of the brand's boards) is a build setting"
#endif

constexpr int kNvidiaPciVendorId = 0x10DE;
constexpr int kAmdPciVendorId = 0x1002;

// Sets the initial values: empty name, ids and limit flags -1, the rest 0.
void initGpuSensorRecord(GpuSensorRecord* record);

// Builds one record per GPU of the library (bus order) and logs each GPU;
// true when at least one GPU was found and the records were filled.
bool detectGpus();
// Names, PCI ids and the on-screen renderer name; false without records.
bool fillGpuStaticInfo();
// Refreshes the sensor fields of every record; false without records.
bool pollGpuSensors();
// The load limiter for GPU 0; false when it is off or there are no records.
bool checkGpuLoadLimiter();
// Frees the record array once no poll uses it any more; always true.
bool freeGpuRecords();

// A copy of record `index`; false when there is no such record.
bool copyGpuRecord(unsigned index, GpuSensorRecord* out);
// Index of the first record whose GPU temperature is at or above
// `threshold` (degrees C); -1 when none is, or there are no records.
int firstGpuAtOrAboveTemperature(float threshold);

// "KOVA %s" with what follows "NVIDIA" in `name` (its leading blank kept), or
// with the whole name when it does not contain "NVIDIA". Only the first 127
// characters of `name` are looked at.
void formatBrandedGpuName(const char* name, char* out, size_t size);
