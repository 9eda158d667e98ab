// Publishes a test block under a tool's mapping name, as the overclocking
// tools do, for tests that read it from another process in the same Wine
// session:
//   hw_monitor_publisher thrustline|kovatune VARIANT GPUS READY QUIT [LIMIT_MS]
// It signals READY once the block is published, waits for QUIT, marks the
// block closed as a quitting tool does, signals READY again and waits for
// QUIT once more before it exits. READY and QUIT name events; for scripts,
// "file:PATH" instead makes READY write that file (a line per signal) and
// QUIT wait until that file exists (it is deleted once seen). Every wait
// ends after LIMIT_MS (a minute by default), so a failed test never leaves
// the publisher behind. VARIANT names a block of hw_monitor_block.h, or is
// "readable_by_others_only": a valid block whose mapping lets every other
// process read it and nothing more, as a tool may publish it.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hw_monitor_block.h"

namespace {

const DWORD kWaitLimitMs = 60000;
const uint32_t kThrustline = 0x5152484D, kKovatune = 0x4B56484D;

const char kFilePrefix[] = "file:";
const char kReadableByOthersOnly[] = "readable_by_others_only";

bool is_file(const char* name) { return std::strncmp(name, kFilePrefix, 5) == 0; }

void signal_ready(const char* ready, HANDLE event) {
  if (!is_file(ready)) {
    SetEvent(event);
    return;
  }
  if (FILE* f = std::fopen(ready + 5, "a")) {
    std::fputs("published\n", f);
    std::fclose(f);
  }
}

void wait_quit(const char* quit, HANDLE event, DWORD limit_ms) {
  if (!is_file(quit)) {
    WaitForSingleObject(event, limit_ms);
    return;
  }
  const ULONGLONG end = GetTickCount64() + limit_ms;
  while (GetTickCount64() < end) {
    if (DeleteFileA(quit + 5)) return;
    Sleep(20);
  }
}

HANDLE open_event(const char* name) { return is_file(name) ? nullptr : CreateEventA(nullptr, FALSE, FALSE, name); }

int fail(const char* what) {
  std::fprintf(stderr, "hw_monitor_publisher: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: hw_monitor_publisher thrustline|kovatune VARIANT GPUS READY QUIT [LIMIT_MS]\n");
    return 2;
  }
  const bool thrustline = std::strcmp(argv[1], "thrustline") == 0;
  if (!thrustline && std::strcmp(argv[1], "kovatune") != 0) return fail("unknown tool");
  const long gpus = std::strtol(argv[3], nullptr, 10);
  if (gpus < 0 || gpus > 64) return fail("GPU count outside 0-64");
  const long limit = argc == 7 ? std::strtol(argv[6], nullptr, 10) : long(kWaitLimitMs);
  if (limit <= 0) return fail("time limit not a positive number");

  std::vector<uint8_t> image =
      hw_monitor_block_image(hw_monitor_sample_plan(thrustline ? kThrustline : kKovatune, uint32_t(gpus)));
  const bool readable_by_others_only = std::strcmp(argv[2], kReadableByOthersOnly) == 0;
  if (!readable_by_others_only && !hw_monitor_apply_variant(argv[2], &image)) return fail("unknown variant");

  // Everyone may read the mapping, no one else may write or map it for
  // writing; the handle made here keeps the full access of its creator.
  SECURITY_ATTRIBUTES readable = {sizeof readable, nullptr, FALSE};
  if (readable_by_others_only &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;GR;;;WD)", SDDL_REVISION_1,
                                                            &readable.lpSecurityDescriptor, nullptr))
    return fail("ConvertStringSecurityDescriptorToSecurityDescriptor");
  const char* name = thrustline ? "QRHMSharedMemory" : "KVHMSharedMemory";
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, readable_by_others_only ? &readable : nullptr,
                                      PAGE_READWRITE, 0, DWORD(image.size()), name);
  if (readable.lpSecurityDescriptor) LocalFree(readable.lpSecurityDescriptor);
  if (!mapping) return fail("CreateFileMapping");
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return fail("MapViewOfFile");
  std::memcpy(view, image.data(), image.size());

  HANDLE ready = open_event(argv[4]);
  HANDLE quit = open_event(argv[5]);
  if ((!ready && !is_file(argv[4])) || (!quit && !is_file(argv[5]))) return fail("CreateEvent");
  signal_ready(argv[4], ready);
  wait_quit(argv[5], quit, DWORD(limit));
  const uint32_t closed = 0xDEAD;
  std::memcpy(view, &closed, sizeof closed);
  signal_ready(argv[4], ready);
  wait_quit(argv[5], quit, DWORD(limit));

  UnmapViewOfFile(view);
  CloseHandle(mapping);
  if (ready) CloseHandle(ready);
  if (quit) CloseHandle(quit);
  return 0;
}
