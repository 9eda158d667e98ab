// Throughput of the artifact comparison in its three modes, against memcpy of
// the same bytes measured in the same run.
//
// GB/s counts the frame's bytes (width x height x 3) per scan; a scan reads
// them and as many reference bytes, where memcpy reads and writes them once.
// Each figure is the median of 50 runs; the four modes of a row are timed in
// turns.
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
constexpr int kIdlePauseMs = 20;

struct FrameSize {
  int width, height;
};
const FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

struct Fraction {
  const char* label;
  double share;
};
const Fraction kFractions[] = {{"0%", 0.0}, {"0.1%", 0.001}, {"100%", 1.0}};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median of kRuns measurements, after one to warm caches and page tables.
double medianOf(const std::function<double()>& measure) {
  measure();
  std::vector<double> figures(kRuns);
  for (double& figure : figures) figure = measure();
  std::nth_element(figures.begin(), figures.begin() + kRuns / 2, figures.end());
  return figures[kRuns / 2];
}

double timeOnce(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return secondsSince(start);
}

double medianSeconds(const std::function<void()>& run) {
  return medianOf([&] { return timeOnce(run); });
}

// Median seconds of each of runs, timed in turns rather than one after the
// other, so that a load change on a shared machine weighs on all of them
// alike and their ratios hold.
std::vector<double> medianSecondsInTurns(const std::vector<std::function<void()>>& runs) {
  std::vector<std::vector<double>> figures(runs.size(), std::vector<double>(kRuns));
  for (const auto& run : runs) run();  // warm caches and page tables
  for (int turn = 0; turn < kRuns; ++turn) {
    for (size_t i = 0; i < runs.size(); ++i) figures[i][turn] = timeOnce(runs[i]);
  }
  std::vector<double> medians;
  for (std::vector<double>& times : figures) {
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    medians.push_back(times[kRuns / 2]);
  }
  return medians;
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

// The scanner's threaded mode: two workers that live as long as the
// scanner, one per half of the pixels.
std::size_t countThreaded(cWorkerPair& workers, const PixelCompareKernels& kernels,
                          const std::uint8_t* frame, const std::uint8_t* reference,
                          std::size_t pixels) {
  HalfJob halves[2] = {{&kernels, frame, reference, 0, pixels / 2, 0},
                       {&kernels, frame, reference, pixels / 2, pixels, 0}};
  workers.run(compareHalf, &halves[0], &halves[1]);
  return halves[0].count + halves[1].count;
}

DWORD WINAPI doNothing(void*) { return 0; }

// What a threaded scan pays on top of the comparison: both workers woken
// with an empty job and waited for. Between scans the workers sleep for the
// scanner's polling interval, so each wake-up is timed after an idle pause
// as well as straight after the previous one.
void printWorkerCosts() {
  const double pair_s = medianSeconds([] {
    cWorkerPair workers;
    workers.start(kWin32WorkerThreads);
    workers.stop();
  });
  cWorkerPair workers;
  workers.start(kWin32WorkerThreads);
  const double wake_s = medianSeconds([&] { workers.run(doNothing, nullptr, nullptr); });
  const double idle_wake_s = medianOf([&] {
    Sleep(kIdlePauseMs);
    const auto start = std::chrono::steady_clock::now();
    workers.run(doNothing, nullptr, nullptr);
    return secondsSince(start);
  });
  std::printf("threaded mode: %d workers, started and ended once per scanner: %.0f us\n",
              workers.workerCount(), pair_s * 1e6);
  std::printf("wake-up per scan (both workers, empty job): %.1f us back to back, "
              "%.1f us after %d ms idle\n\n",
              wake_s * 1e6, idle_wake_s * 1e6, kIdlePauseMs);
}

double gigabytesPerSecond(std::size_t bytes, double seconds) { return bytes / seconds / 1e9; }

}  // namespace

int main() {
  const PixelCompareKernels& kernels = pixelCompareBest();
  std::printf("artifact scan benchmark (%s, %s kernels), median of %d runs\n",
              sizeof(void*) == 8 ? "x86_64" : "i686", kernels.name, kRuns);
  std::printf("GB/s of frame bytes (w x h x 3); ratio = GB/s / memcpy GB/s of the same bytes;\n"
              "x full = threaded GB/s / full GB/s\n");
  printWorkerCosts();
  std::printf("%-10s %-6s %8s | %8s %6s | %8s %6s | %8s %6s %6s\n", "size", "diff", "memcpy",
              "full", "ratio", "quick", "ratio", "threaded", "ratio", "x full");

  std::mt19937 rng(20261214);
  cWorkerPair workers;
  workers.start(kWin32WorkerThreads);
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

      std::size_t full_count = 0, even_count = 0, threaded_count = 0;
      const std::vector<double> seconds = medianSecondsInTurns({
          [&] {
            std::memcpy(copy.data(), f, bytes);
            sink = copy[bytes / 2];
          },
          [&] { full_count = kernels.countRange(f, r, 0, pixels); },
          [&] { even_count = kernels.countEven(f, r, pixels); },
          [&] { threaded_count = countThreaded(workers, kernels, f, r, pixels); },
      });
      const double copy_s = seconds[0], full_s = seconds[1], quick_s = seconds[2],
                   threaded_s = seconds[3];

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
      std::printf("%-10s %-6s %8.2f | %8.2f %6.2f | %8.2f %6.2f | %8.2f %6.2f %6.2f\n", label,
                  fraction.label, memcpy_gbs, full_gbs, full_gbs / memcpy_gbs, quick_gbs,
                  quick_gbs / memcpy_gbs, threaded_gbs, threaded_gbs / memcpy_gbs,
                  threaded_gbs / full_gbs);
    }
  }
  (void)sink;
  return counts_ok ? 0 : 1;
}
