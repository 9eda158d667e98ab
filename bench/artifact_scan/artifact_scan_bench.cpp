// Throughput of the artifact comparison in its three modes, against memcpy of
// the same bytes measured in the same run.
//
// GB/s counts the frame's bytes (width x height x 3) per scan; a scan reads
// them and as many reference bytes, where memcpy reads and writes them once.
// Each figure is the median of 50 runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "glframework/paired_workers.h"
#include "glframework/pixel_compare.h"

namespace {

constexpr int kRuns = 50;

struct FrameSize {
  int width, height;
};
const FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

struct Fraction {
  const char* label;
  double share;
};
const Fraction kFractions[] = {{"0%", 0.0}, {"0.1%", 0.001}, {"100%", 1.0}};

double medianSeconds(const std::function<void()>& run) {
  run();  // warm caches and page tables
  std::vector<double> times(kRuns);
  for (double& t : times) {
    const auto start = std::chrono::steady_clock::now();
    run();
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
  return times[kRuns / 2];
}

// Makes frame differ from reference in `share` of its pixels (one byte
// each, chosen at random); returns how many pixels differ.
std::size_t makeDifferences(std::vector<std::uint8_t>& frame, double share, std::mt19937& rng) {
  const std::size_t pixels = frame.size() / 3;
  if (share >= 1.0) {
    for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(~byte);
    return pixels;
  }
  std::vector<bool> changed(pixels);
  const std::size_t wanted = static_cast<std::size_t>(pixels * share);
  std::size_t count = 0;
  while (count < wanted) {
    const std::size_t pixel = rng() % pixels;
    if (changed[pixel]) continue;
    changed[pixel] = true;
    frame[3 * pixel + rng() % 3] ^= 0x80;
    ++count;
  }
  return count;
}

struct HalfJob {
  const PixelCompareKernels* kernels;
  const std::uint8_t* frame;
  const std::uint8_t* reference;
  std::size_t first, end, count;
};

DWORD WINAPI compareHalf(void* param) {
  HalfJob* job = static_cast<HalfJob*>(param);
  job->count = job->kernels->countRange(job->frame, job->reference, job->first, job->end);
  return 0;
}

// The scanner's threaded mode: two workers, one per half of the pixels.
std::size_t countThreaded(const PixelCompareKernels& kernels, const std::uint8_t* frame,
                          const std::uint8_t* reference, std::size_t pixels) {
  HalfJob halves[2] = {{&kernels, frame, reference, 0, pixels / 2, 0},
                       {&kernels, frame, reference, pixels / 2, pixels, 0}};
  runWorkerPair(kWin32WorkerThreads, compareHalf, &halves[0], &halves[1]);
  return halves[0].count + halves[1].count;
}

DWORD WINAPI doNothing(void*) { return 0; }

double gigabytesPerSecond(std::size_t bytes, double seconds) { return bytes / seconds / 1e9; }

}  // namespace

int main() {
  const PixelCompareKernels& kernels = pixelCompareBest();
  std::printf("artifact scan benchmark (%s, %s kernels), median of %d runs\n",
              sizeof(void*) == 8 ? "x86_64" : "i686", kernels.name, kRuns);
  std::printf("GB/s of frame bytes (w x h x 3); ratio = GB/s / memcpy GB/s of the same bytes\n");
  const double pair_s = medianSeconds(
      [] { runWorkerPair(kWin32WorkerThreads, doNothing, nullptr, nullptr); });
  std::printf("threaded mode overhead: two empty workers started and joined in %.0f us\n\n",
              pair_s * 1e6);
  std::printf("%-10s %-6s %8s | %8s %6s | %8s %6s | %8s %6s\n", "size", "diff", "memcpy",
              "full", "ratio", "quick", "ratio", "threaded", "ratio");

  std::mt19937 rng(20261214);
  bool counts_ok = true;
  volatile std::uint8_t sink = 0;
  for (const FrameSize& size : kSizes) {
    const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
    const std::size_t bytes = 3 * pixels;
    std::vector<std::uint8_t> reference(bytes), copy(bytes);
    for (std::uint8_t& byte : reference) byte = static_cast<std::uint8_t>(rng());

    for (const Fraction& fraction : kFractions) {
      std::vector<std::uint8_t> frame = reference;
      const std::size_t expected = makeDifferences(frame, fraction.share, rng);
      const std::uint8_t* f = frame.data();
      const std::uint8_t* r = reference.data();

      const double copy_s = medianSeconds([&] {
        std::memcpy(copy.data(), f, bytes);
        sink = copy[bytes / 2];
      });
      std::size_t full_count = 0, even_count = 0, threaded_count = 0;
      const double full_s = medianSeconds([&] { full_count = kernels.countRange(f, r, 0, pixels); });
      const double quick_s = medianSeconds([&] { even_count = kernels.countEven(f, r, pixels); });
      const double threaded_s =
          medianSeconds([&] { threaded_count = countThreaded(kernels, f, r, pixels); });

      if (full_count != expected || threaded_count != expected ||
          even_count != pixelCompareScalar().countEven(f, r, pixels)) {
        std::printf("count mismatch at %dx%d %s\n", size.width, size.height, fraction.label);
        counts_ok = false;
      }
      const double memcpy_gbs = gigabytesPerSecond(bytes, copy_s);
      const double full_gbs = gigabytesPerSecond(bytes, full_s);
      const double quick_gbs = gigabytesPerSecond(bytes, quick_s);
      const double threaded_gbs = gigabytesPerSecond(bytes, threaded_s);
      char label[32];
      std::snprintf(label, sizeof(label), "%dx%d", size.width, size.height);
      std::printf("%-10s %-6s %8.2f | %8.2f %6.2f | %8.2f %6.2f | %8.2f %6.2f\n", label,
                  fraction.label, memcpy_gbs, full_gbs, full_gbs / memcpy_gbs, quick_gbs,
                  quick_gbs / memcpy_gbs, threaded_gbs, threaded_gbs / memcpy_gbs);
    }
  }
  (void)sink;
  return counts_ok ? 0 : 1;
}
