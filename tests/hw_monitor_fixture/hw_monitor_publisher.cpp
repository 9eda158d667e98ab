// Publishes a test block under a tool's mapping name, as the overclocking
// tools do, for tests that read it from another process in the same Wine
// session:
//   hw_monitor_publisher thrustline|kovatune VARIANT GPUS READY_EVENT QUIT_EVENT
// It signals READY_EVENT once the block is published, waits for QUIT_EVENT,
// marks the block closed as a quitting tool does, signals READY_EVENT again
// and waits for QUIT_EVENT once more before it exits. Every wait ends after
// a minute, so a failed test never leaves it behind.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hw_monitor_block.h"

namespace {

const DWORD kWaitLimitMs = 60000;
const uint32_t kThrustline = 0x5152484D, kKovatune = 0x4B56484D;

int fail(const char* what) {
  std::fprintf(stderr, "hw_monitor_publisher: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: hw_monitor_publisher thrustline|kovatune VARIANT GPUS READY QUIT\n");
    return 2;
  }
  const bool thrustline = std::strcmp(argv[1], "thrustline") == 0;
  if (!thrustline && std::strcmp(argv[1], "kovatune") != 0) return fail("unknown tool");
  const long gpus = std::strtol(argv[3], nullptr, 10);
  if (gpus < 0 || gpus > 64) return fail("GPU count outside 0-64");

  std::vector<uint8_t> image =
      hw_monitor_block_image(hw_monitor_sample_spec(thrustline ? kThrustline : kKovatune, uint32_t(gpus)));
  if (!hw_monitor_apply_variant(argv[2], &image)) return fail("unknown variant");

  const char* name = thrustline ? "QRHMSharedMemory" : "KVHMSharedMemory";
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      DWORD(image.size()), name);
  if (!mapping) return fail("CreateFileMapping");
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return fail("MapViewOfFile");
  std::memcpy(view, image.data(), image.size());

  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
  if (!ready || !quit) return fail("OpenEvent");
  SetEvent(ready);
  WaitForSingleObject(quit, kWaitLimitMs);
  const uint32_t closed = 0xDEAD;
  std::memcpy(view, &closed, sizeof closed);
  SetEvent(ready);
  WaitForSingleObject(quit, kWaitLimitMs);

  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(ready);
  CloseHandle(quit);
  return 0;
}
