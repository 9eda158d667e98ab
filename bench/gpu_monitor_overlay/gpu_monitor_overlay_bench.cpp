// Prints the GPU monitor plug-in's costs:
//   - one update_dynamic_data from a published hardware-monitor block of 8
//     GPUs and 1000 entries (and the block's parse alone), median of N;
//   - the overlay with 8 GPUs at 480x240: OpenGL draw calls per frame
//     (counted at the engine library's imports) and the median frame time of
//     draw_gpu_data and draw_gpu_data_v2 with text.
//   gpu_monitor_overlay_bench [updates] [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpu_monitor.h"
#include "hw_monitor_parse.h"
#include "plugin_host.h"
#include "testing/published_block.h"
#include "vexa3d/vexa3d.h"

namespace {

const uint32_t kGpus = 8;
const uint32_t kEntries = 1000;
const int kWidth = 480, kHeight = 240;

// --- draw-call counting: the engine library's imports from opengl32 -------
typedef void(WINAPI* DrawArraysFn)(unsigned, int, int);
typedef void(WINAPI* DrawElementsFn)(unsigned, int, unsigned, const void*);
typedef void(WINAPI* CallListsFn)(int, unsigned, const void*);
// Each holds the original opengl32 entry returned by hook_import; the counters forward to it, so
// drawing is unchanged.
DrawArraysFn g_draw_arrays;
DrawElementsFn g_draw_elements;
CallListsFn g_call_lists;
// One tally shared by all three hooks; a glCallLists call counts once however many lists it names.
long g_draw_calls = 0;

void WINAPI count_draw_arrays(unsigned mode, int first, int count) {
  ++g_draw_calls;
  g_draw_arrays(mode, first, count);
}
void WINAPI count_draw_elements(unsigned mode, int count, unsigned type, const void* indices) {
  ++g_draw_calls;
  g_draw_elements(mode, count, type, indices);
}
void WINAPI count_call_lists(int n, unsigned type, const void* lists) {
  ++g_draw_calls;
  g_call_lists(n, type, lists);
}

// Points the module's import of `name` from opengl32.dll at `hook`; returns
// the original, null when the module does not import it.
void* hook_import(HMODULE module, const char* name, void* hook) {
  // The DOS header's e_lfanew locates the NT headers, whose optional header gives the import
  // directory as an offset from the module base.
  auto* base = reinterpret_cast<uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The descriptor table ends at an entry whose Name is zero.
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    if (_stricmp(reinterpret_cast<char*>(base + desc->Name), "opengl32.dll") != 0) continue;
    // The name table and the address table run in parallel, so entry k of one names the function
    // whose address is in entry k of the other.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // Imports by ordinal carry no name to compare and are passed over.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char*>(by_name->Name), name) != 0) continue;
      void* original = reinterpret_cast<void*>(slots->u1.Function);
      DWORD old = 0;
      // The import address table may be read-only, so the slot is made writable for the single
      // write and its old protection is put back.
      VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
      VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
      return original;
    }
  }
  return nullptr;
}

bool hook_draw_calls() {
  // GetModuleHandleA only finds a library already loaded in the process, so this must run after
  // the renderer is up; main calls it after renderer.init.
  HMODULE engine = GetModuleHandleA("vexa_3d_x64.dll");
  if (!engine) return false;
  g_draw_arrays = reinterpret_cast<DrawArraysFn>(hook_import(engine, "glDrawArrays", (void*)count_draw_arrays));
  g_draw_elements =
      reinterpret_cast<DrawElementsFn>(hook_import(engine, "glDrawElements", (void*)count_draw_elements));
  g_call_lists = reinterpret_cast<CallListsFn>(hook_import(engine, "glCallLists", (void*)count_call_lists));
  // True only when all three imports were found and redirected.
  return g_draw_arrays && g_draw_elements && g_call_lists;
}

// --- timing ---------------------------------------------------------------
double now_us() {
  // The counter frequency is queried once, on the first call.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return 1e6 * static_cast<double>(t.QuadPart) / frequency.QuadPart;
}

double median_us(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = now_us();
    work();
    times.push_back(now_us() - start);
  }
  std::sort(times.begin(), times.end());
  // main keeps runs at least one, so the vector is never empty here.
  return times[times.size() / 2];
}

// 8 GPUs, 1000 entries spread over them, every name one the rules take.
std::vector<uint8_t> busy_block() {
  HwMonitorBlockPlan sample = hw_monitor_sample_plan(kThrustlineSignature, kGpus);
  HwMonitorBlockPlan plan = sample;
  plan.entries.clear();
  // Entry k repeats sample entry k modulo the sample's count, so the 1000 entries cycle through
  // the sample list; the sample needs at least one entry.
  for (uint32_t k = 0; k < kEntries; ++k) plan.entries.push_back(sample.entries[k % sample.entries.size()]);
  return hw_monitor_block_image(plan);
}

}  // namespace

int main(int argc, char** argv) {
  const int updates = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

  const std::vector<uint8_t> image = busy_block();
  std::vector<HwMonitorGpuValues> parsed;
  // The same `parsed` vector is filled on every run, so after the first run its storage may be
  // reused.
  const double parse_us = median_us(updates, [&] {
    hw_monitor_parse(image.data(), image.size(), kThrustlineSignature, &parsed);
  });
  // The block is published before the plug-in loads so that shm_connect below can find it.
  PublishedBlock block("QRHMSharedMemory", image);
  kova_host::PluginHost host;
  if (!block.ok() || !host.load((test_exe_dir() + "plugin_vexa3d_gpu_monitor_kosm_x64.dll").c_str()) ||
      !host.initialize()) {
    std::fprintf(stderr, "cannot publish the block or load the plug-in\n");
    return 1;
  }
  GpuMonitor* monitor = static_cast<GpuMonitor*>(host.get_plugin());
  // The GPU count must equal kGpus, which shows the plug-in read this block and not some other.
  if (!monitor->shm_connect(kThrustlineSignature) || monitor->get_num_gpus() != kGpus) {
    std::fprintf(stderr, "the plug-in did not connect to the block\n");
    return 1;
  }
  const double update_us = median_us(updates, [&] { monitor->update_dynamic_data(); });
  std::printf("block of %u GPUs, %u entries (%zu bytes): parse %.1f us, update_dynamic_data %.1f us (median of %d)\n",
              kGpus, kEntries, image.size(), parse_us, update_us, updates);

  vexa3d::RenderWindow window;
  vexa3d::RenderWindowParams params;
  params.width = kWidth;
  params.height = kHeight;
  params.title = "GPU monitor overlay bench";
  if (!window.create(params)) return 1;
  vexa3d::Renderer renderer;
  // hook_draw_calls runs only after the renderer initialized, because of the short-circuit in this
  // condition.
  if (!renderer.init(&window) || !hook_draw_calls()) {
    std::fprintf(stderr, "no renderer or no draw-call hook\n");
    return 1;
  }
  vexa3d::Font* font = new vexa3d::Font();
  if (!font->create_win32_bitmap_font(&renderer, &window, "Arial", 12, false)) return 1;
  if (!monitor->init_overlay(&renderer)) return 1;
  monitor->set_viewport(0, 0, kWidth, kHeight);
  for (int i = 0; i < 400; ++i) monitor->update_dynamic_data();  // full curves

  struct Variant {
    const char* name;
    std::function<void()> draw;
  } variants[] = {
      {"draw_gpu_data", [&] { monitor->draw_gpu_data(&renderer, 20, 20, 400, 150); }},
      {"draw_gpu_data_v2 (text)", [&] { monitor->draw_gpu_data_v2(&renderer, 20, 20, 400, 150, &window, font); }},
  };
  for (const Variant& v : variants) {
    // Draw calls come from one untimed draw; the timed frames below also pass through the hooks,
    // but this figure is taken before them.
    g_draw_calls = 0;
    v.draw();
    const long calls = g_draw_calls;
    const double frame_us = median_us(frames, [&] {
      // A frame is clear, draw and finish; finish makes the time include the rendering, not only
      // the issuing of commands.
      renderer.clear(true, true, false);
      v.draw();
      renderer.finish();
    });
    std::printf("overlay, %u GPUs, %dx%d, %s: %ld draw calls, %.3f ms per frame (median of %d)\n", kGpus, kWidth,
                kHeight, v.name, calls, frame_us / 1000.0, frames);
  }
  // The overlay is torn down before the font and the plug-in host, while the renderer they use is
  // still alive.
  monitor->cleanup_overlay(&renderer);
  font->release(&renderer, nullptr);
  host.unload();
  return 0;
}
