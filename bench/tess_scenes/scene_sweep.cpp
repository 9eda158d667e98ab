// tess_scenes_bench sweep SCENE WxH STEP TIMES [FROM TO]
//   SCENE  tess ("Tessy KOVA"), tessyfur ("Furry-Tessy Donut") or fur
//          ("Furry KOVA")
//   STEP   first (the load the scene sets up), last (the lowest load its
//          load-limiter steps reach) or a number of steps
//   TIMES  frames, each at its own test time, spread evenly over FROM to
//          TO seconds (0 to 75 unless given)
// Each frame is one of a stress test without the scanner (object and
// background moving, render target and FXAA post pass), drawn at its test
// time after one warm-up frame. Prints every frame's time (and the processor
// time the process spent on it), then the median, the slowest and every
// frame slower than 3 times the median.
#include "scene_sweep.h"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app_state.h"
#include "bench_scene.h"
#include "fur_layers.h"
#include "kova_demo_fur.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"
#include "scene_load.h"

namespace {

const double kSpikeFactor = 3.0;

struct SweepFrame {
  double seconds;  // test time
  double ms;       // drawing time, to glFinish
  double cpu_ms;   // the process's processor time meanwhile
};

struct SweepPlan {
  const char* scene;
  int width, height;
  const char* step;
  int times;
  double from, to;
};

bool knownScene(const char* name) {
  return !std::strcmp(name, "tess") || !std::strcmp(name, "tessyfur") || !std::strcmp(name, "fur");
}

cKOVADemo* newScene(const char* name) {
  if (!std::strcmp(name, "tess")) return new cKOVADemoTess;
  if (!std::strcmp(name, "tessyfur")) return new cKOVADemoTessyFur;
  return new cKOVADemoFur;
}

bool readPlan(int argc, char** argv, SweepPlan* plan) {
  if (argc < 4) return false;
  plan->scene = argv[0];
  if (std::sscanf(argv[1], "%dx%d", &plan->width, &plan->height) != 2 || plan->width < 1 || plan->height < 1)
    return false;
  plan->step = argv[2];
  plan->times = std::atoi(argv[3]);
  plan->from = argc > 4 ? std::atof(argv[4]) : 0.0;
  plan->to = argc > 5 ? std::atof(argv[5]) : 75.0;
  return knownScene(plan->scene) && plan->times >= 1 && plan->to >= plan->from;
}

void takeLoadSteps(cKOVADemo* scene, const char* step) {
  if (!std::strcmp(step, "last")) {
    reduceToLowestLoad(scene);
    return;
  }
  for (int i = std::strcmp(step, "first") ? std::atoi(step) : 0; i > 0; --i) scene->reduceLoad();
}

SweepFrame frameAt(cKOVADemo* scene, double seconds) {
  g_app.elapsed_time = static_cast<unsigned int>(seconds * 1000.0 + 0.5);
  const double begin = benchNowMs();
  const double cpu_begin = benchProcessCpuMs();
  scene->frame(0.016);
  glFinish();
  return {seconds, benchNowMs() - begin, benchProcessCpuMs() - cpu_begin};
}

void printSummary(const SweepPlan& plan, const std::string& load, const std::vector<SweepFrame>& frames) {
  std::vector<double> times;
  for (const SweepFrame& f : frames) times.push_back(f.ms);
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const SweepFrame slowest =
      *std::max_element(frames.begin(), frames.end(), [](const SweepFrame& a, const SweepFrame& b) {
        return a.ms < b.ms;
      });
  std::printf("%s %dx%d, %s: %zu frames over %.1f-%.1f s, median %.1f ms, slowest %.1f ms at %.3f s (%.1f x)\n",
              plan.scene, plan.width, plan.height, load.c_str(), frames.size(), plan.from, plan.to, median,
              slowest.ms, slowest.seconds, slowest.ms / median);
  int spikes = 0;
  for (const SweepFrame& f : frames) {
    if (f.ms <= kSpikeFactor * median) continue;
    std::printf("  over %.0f x the median: %.3f s, %.1f ms\n", kSpikeFactor, f.seconds, f.ms);
    ++spikes;
  }
  std::printf("  %d frames over %.0f x the median\n", spikes, kSpikeFactor);
}

bool sweep(const SweepPlan& plan) {
  cKOVADemo* scene = newScene(plan.scene);
  HWND hwnd = startBenchScene(scene, plan.width, plan.height, plan.scene);
  if (!hwnd) return false;
  takeLoadSteps(scene, plan.step);
  const std::string load = describeLoad(scene);
  std::printf("%s %dx%d, %s\n", plan.scene, plan.width, plan.height, load.c_str());
  frameAt(scene, plan.from);  // warm-up: the first draw compiles the shaders
  std::vector<SweepFrame> frames;
  for (int i = 0; i < plan.times; ++i) {
    const double seconds = plan.from + (plan.to - plan.from) * i / plan.times;
    frames.push_back(frameAt(scene, seconds));
    std::printf("  %.3f s: %.1f ms (processor %.1f ms)\n", seconds, frames.back().ms, frames.back().cpu_ms);
    std::fflush(stdout);
  }
  printSummary(plan, load, frames);
  endBenchScene(scene, hwnd);
  return true;
}

}  // namespace

int runSceneSweep(int argc, char** argv) {
  SweepPlan plan = {};
  if (!readPlan(argc, argv, &plan)) {
    std::fprintf(stderr,
                 "tess_scenes_bench sweep tess|tessyfur|fur WxH first|last|STEPS TIMES [FROM TO]\n");
    return 2;
  }
  setBenchTestSettings(false);
  // The main dialog sets the fur preset as it opens; the render thread makes
  // the layer images before the first fur test.
  setFurDensityPreset();
  if (!std::strcmp(plan.scene, "fur") && !createFurLayerTextures()) {
    std::fprintf(stderr, "tess_scenes_bench: no fur layer images\n");
    return 1;
  }
  const bool ok = sweep(plan);
  freeFurLayerTextures();
  return ok ? 0 : 1;
}
