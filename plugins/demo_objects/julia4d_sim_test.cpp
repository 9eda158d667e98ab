// The Julia4D renderer against the simulated runtime: the OpenCL calls of
// each output path's initialisation and of a frame, failures at every step
// releasing everything made so far, and the renderer's checks of its
// arguments. The band split and the camera basis are tested without OpenCL.
#include <gtest/gtest.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "demo_lib.h"
#include "log_capture.h"
#include "sim_runtime.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"

namespace {

using json = nlohmann::json;
using vexa3d::u64;
using Lines = std::vector<std::string>;

// Each fixture test builds a DemoLib over a SimRuntime whose platforms, devices and
// per-entry-point status codes come from a JSON scenario. It then compares the runtime's recorded
// call strings, its live-object and handle counts and the captured log lines with what the
// renderer must produce. The fixture's init helper loads the catalogue, selects devices on
// platform 0, sets split mode 0 and clears the trace, so a trace holds only the renderer's own
// init calls; frame tests clear it again before julia4d_compute. A scenario can be swapped at any
// time, and a status given as a sequence applies call by call, which places a single failing call.
// The tests outside the fixture call split_bands, round_up and the camera setters directly.
const char kSource[] = "__kernel void JuliaGPU_pbo() {}";
// The length excludes the terminating null, so it matches the length= field of the
// program-creation trace line.
constexpr u64 kSourceLength = sizeof(kSource) - 1;

// NVIDIA in the name: local size 128. Both devices allow 256 items.
json two_gpu_platform(bool gl_sharing = true) {
  json scenario = json::parse(R"({
    "platforms": [{"name": "Sim NVIDIA CUDA", "devices": [
      {"name": "Sim GPU A", "type": 4, "compute_units": 16, "max_clock": 1000,
       "kernel_work_group_size": 256},
      {"name": "Sim GPU B", "type": 4, "compute_units": 8, "max_clock": 1000,
       "kernel_work_group_size": 256}]}]})");
  // A value of 0 drives the test in which no GL device is queried before the shared context is
  // made.
  scenario["gl_sharing"] = gl_sharing ? 1 : 0;
  return scenario;
}

// A window that only answers the context handles.
class FakeWindow : public vexa3d::RenderWindow {
 public:
  // The window only has to hand these two pointers to the renderer on the sharing path; get_dc
  // returns the same pointer as hdc, so both routes give one device context.
  FakeWindow() {
    m_data.hglrc = reinterpret_cast<void*>(0x1111);
    m_data.hdc = reinterpret_cast<void*>(0x2222);
  }
  const vexa3d::GLContextData* get_gl_context_data() const override { return &m_data; }
  void* get_dc() const override { return m_data.hdc; }

 private:
  vexa3d::GLContextData m_data{};
};

// Owns a vexa3d::Texture whose GL names pick the output path: a gl_pbo of 0 leads to a CL image
// made from the GL texture and JuliaGPU_img, while a non-zero gl_pbo leads to a CL buffer made
// from that GL buffer and JuliaGPU_pbo.
struct Texture {
  Texture(vexa3d::u32 gl_texture, vexa3d::u32 gl_pbo) : texture(new vexa3d::Texture()) {
    texture->get_data_ptr()->gl_texture = gl_texture;
    texture->get_data_ptr()->gl_pbo = gl_pbo;
  }
  // Released through the texture's own release with no context arguments.
  ~Texture() { texture->release(nullptr, nullptr); }
  vexa3d::Texture* texture;
};

// Members are built in declaration order and destroyed in reverse, so the simulated runtime exists
// before the plug-in and outlives it; its counters stay readable until the plug-in has let go.
class JuliaOnSim : public ::testing::Test {
 protected:
  JuliaOnSim() : sim_(two_gpu_platform()) {}
  // Cleanup after each test releases whatever a test left initialised, so the next test starts
  // with no live objects or selection.
  void TearDown() override { plugin_.julia4d_cleanup(); }

  // Selects the first devices of platform 0 through the catalogue and sets split mode 0 (an even
  // split), with own or shared contexts. The window is passed only when sharing is asked for.
  // Defaults draw 100 by 10 pixels.
  bool init(u64 devices, bool own_contexts, bool sharing, vexa3d::Texture* texture,
            u64 width = 100, u64 height = 10) {
    EXPECT_TRUE(plugin_.ensure_cl_catalogue());
    EXPECT_TRUE(plugin_.cl_device_indices_init(0, devices));
    plugin_.julia4d_update_global_params(0, own_contexts);
    // Clearing here keeps catalogue loading and device queries out of the expected trace lines.
    sim_.clear_trace();
    return plugin_.julia4d_init_from_source(nullptr, sharing ? &window_ : nullptr, 0, width,
                                            height, kSource, kSourceLength, sharing, texture, 1.0f);
  }

  cl_test::SimRuntime sim_;
  FakeWindow window_;
  DemoLib plugin_;
};

// The GL variant carries two more property values than the plain context, which the sharing path
// adds in front of the platform property.
const std::string kOwnContext = "clCreateContext props=0x1084 devices=1";
const std::string kGlContext = "clCreateContext props=0x2008,0x200B,0x1084 devices=1";
const std::string kProgram = "clCreateProgramWithSource count=1 length=" + std::to_string(kSourceLength);
// Builds on own contexts use these options; the shared-context build on two devices is expected
// with no options at all.
const std::string kFastBuild = "clBuildProgram devices=1 options=-cl-mad-enable -cl-fast-relaxed-math";
const std::string kQueue = "clCreateCommandQueue properties=0";
// Queried once per device after the kernel exists; two devices give two of these lines.
const std::string kWorkGroup = "clGetKernelWorkGroupInfo 0x11B0";

// The 4000-byte pixel buffer is 4 bytes for each of the 100 by 10 pixels; the 152-byte buffer
// carries the rendering config.
TEST_F(JuliaOnSim, BufferPathInitTrace) {
  ASSERT_TRUE(init(1, true, false, nullptr));
  EXPECT_EQ(sim_.trace(), (Lines{kOwnContext, kProgram, kFastBuild, kQueue,
                                 "clCreateBuffer flags=0x21 size=152",
                                 "clCreateBuffer flags=0x1 size=4000",
                                 "clCreateKernel JuliaGPU_pbo", kWorkGroup}));
  EXPECT_FALSE(plugin_.julia().gl_sharing_active());
}

// The image path makes no host pixel buffer: after two GL context queries the output comes from GL
// texture 7 and the image kernel is built.
TEST_F(JuliaOnSim, GlImagePathInitTrace) {
  Texture texture(7, 0);
  LogCapture log;
  ASSERT_TRUE(init(1, true, true, texture.texture));
  EXPECT_EQ(sim_.trace(),
            (Lines{"clGetGLContextInfoKHR 0x2006 props=0x2008,0x200B,0x1084",
                   "clGetGLContextInfoKHR 0x2007 props=0x2008,0x200B,0x1084", kGlContext, kProgram,
                   kFastBuild, kQueue, "clCreateBuffer flags=0x21 size=152",
                   "clCreateFromGLTexture2D flags=0x2 target=0xDE1 level=0 texture=7",
                   "clCreateKernel JuliaGPU_img", kWorkGroup}));
  EXPECT_TRUE(plugin_.julia().image_output());
  EXPECT_TRUE(plugin_.julia().gl_sharing_active());
  const Lines lines = log.lines();
  // Each of these log lines must appear somewhere among the captured lines, in any order.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "CL_CURRENT_DEVICE_FOR_GL_CONTEXT_KHR - device Sim GPU A (index: 0) - "
                      "platform: Sim NVIDIA CUDA"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "CL_DEVICES_FOR_GL_CONTEXT_KHR - device Sim GPU B (index: 1) - "
                      "platform: Sim NVIDIA CUDA"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "OpenCL device 0 (Sim GPU A) - CL_KERNEL_WORK_GROUP_SIZE: 256"),
            lines.end());
}

TEST_F(JuliaOnSim, GlPixelBufferPathInitTrace) {
  Texture texture(7, 9);
  ASSERT_TRUE(init(1, true, true, texture.texture));
  const Lines trace = sim_.trace();
  // The GL-buffer path makes as many calls as the image path; only the output object and the
  // kernel name at positions 7 and 8 differ.
  ASSERT_EQ(trace.size(), 10u);
  EXPECT_EQ(trace[7], "clCreateFromGLBuffer flags=0x2 buffer=9");
  EXPECT_EQ(trace[8], "clCreateKernel JuliaGPU_pbo");
  EXPECT_TRUE(plugin_.julia().gl_buffer_output());
  EXPECT_FALSE(plugin_.julia().image_output());
}

TEST_F(JuliaOnSim, SharedContextInitTrace) {
  // Two devices in one context: one build, a queue and config buffer per device, but one pixel
  // buffer and one kernel for both.
  ASSERT_TRUE(init(2, false, false, nullptr));
  EXPECT_EQ(sim_.trace(),
            (Lines{"clCreateContext props=0x1084 devices=2", kProgram,
                   "clBuildProgram devices=2 options=(none)", kQueue,
                   "clCreateBuffer flags=0x24 size=152", kQueue,
                   "clCreateBuffer flags=0x24 size=152", "clCreateBuffer flags=0x1 size=4000",
                   "clCreateKernel JuliaGPU_pbo", kWorkGroup, kWorkGroup}));
}

TEST_F(JuliaOnSim, WithoutTheGlEntryPointNoGlDeviceIsAskedFor) {
  // Set after construction, so the scenario without GL sharing takes effect before init.
  sim_.set_scenario(two_gpu_platform(false));
  Texture texture(7, 0);
  ASSERT_TRUE(init(1, true, true, texture.texture));
  const Lines trace = sim_.trace();
  ASSERT_FALSE(trace.empty());
  // The first recorded call is already the GL context creation; no clGetGLContextInfoKHR query
  // comes before it.
  EXPECT_EQ(trace[0], kGlContext);
}

// A frame on two devices: each queue gets its config, its launch and a
// flush, then every queue is finished on its own; no event is made.
TEST_F(JuliaOnSim, BufferFrameTraceOnTwoDevices) {
  ASSERT_TRUE(init(2, true, false, nullptr));
  sim_.clear_trace();
  const int live_before = sim_.live_objects();
  // Mode 0 splits 10 rows evenly, 5 per device; 5 rows of 100 pixels are 500 items, rounded up to
  // the local size 128 gives the 512 in the launch line.
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  const std::string write = "clEnqueueWriteBuffer blocking=0 offset=0 size=152";
  const std::string launch = "clEnqueueNDRangeKernel dims=1 global=512,0 local=128,0";
  const std::string read = "clEnqueueReadBuffer blocking=0 offset=0 size=4000";
  EXPECT_EQ(sim_.trace(), (Lines{write, launch, "clFlush", write, launch, "clFlush", "clFinish",
                                 "clFinish", read, read, "clFinish", "clFinish"}));
  // An unchanged count shows the frame made no object, no event among them.
  EXPECT_EQ(sim_.live_objects(), live_before);
  const std::vector<JuliaBand>& bands = plugin_.julia().last_bands();
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].rows, 5u);
  EXPECT_EQ(bands[1].row_offset, 5u);
}

TEST_F(JuliaOnSim, OneDeviceReadsItsWholePictureBlocking) {
  // 1024 by 768 is 786432 pixels, already a multiple of 128, and the whole picture is read back
  // blocking as 3145728 bytes, 4 per pixel.
  ASSERT_TRUE(init(1, true, false, nullptr, 1024, 768));
  sim_.clear_trace();
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  const Lines trace = sim_.trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "clEnqueueNDRangeKernel dims=1 global=786432,0 local=128,0"),
            trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "clEnqueueReadBuffer blocking=1 offset=0 size=3145728"),
            trace.end());
}

TEST_F(JuliaOnSim, GlImageFrameAcquiresLaunchesInTwoDimensionsAndReleases) {
  Texture texture(7, 0);
  ASSERT_TRUE(init(1, true, true, texture.texture));
  sim_.clear_trace();
  // The texture is passed to the frame here, and the trace expects the GL object held only around
  // the launch.
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, texture.texture));
  EXPECT_EQ(sim_.trace(),
            (Lines{"clEnqueueWriteBuffer blocking=0 offset=0 size=152",
                   "clEnqueueAcquireGLObjects count=1",
                   "clEnqueueNDRangeKernel dims=2 global=128,128 local=128,1",
                   "clEnqueueReleaseGLObjects count=1", "clFinish", "clFinish"}));
}

TEST_F(JuliaOnSim, EveryEnqueueFailingFailsTheFrame) {
  ASSERT_TRUE(init(2, true, false, nullptr));
  LogCapture log;
  json failing = two_gpu_platform();
  failing["status"]["clEnqueueNDRangeKernel"] = -5;
  sim_.set_scenario(failing);
  // Every launch fails, so no device draws and the frame fails, with one error line per device.
  EXPECT_FALSE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  EXPECT_EQ(log.lines(), (Lines{"clEnqueueNDRangeKernel error - CL error = -5).",
                                "clEnqueueNDRangeKernel error - CL error = -5)."}));
  // The first launch fails and the second succeeds, so one of the two devices draws and the frame
  // still succeeds.
  failing["status"]["clEnqueueNDRangeKernel"] = json{{"sequence", {-5, 0}}};
  sim_.set_scenario(failing);
  EXPECT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr)) << "one device still drew";
}

// Mode 2: each device draws its own share, from the top; a device left
// without rows is not launched (an empty range is an error on OpenCL 1.x).
TEST_F(JuliaOnSim, OwnRatiosAndADeviceWithoutRows) {
  // Each case gives two ratios, the rows each device should get and the launch lines expected.
  const struct {
    float ratio0, ratio1;
    std::uint32_t rows0, rows1;
    Lines launches;
  } cases[] = {
      {0.25f, 0.25f, 250, 250,
       {"clEnqueueNDRangeKernel dims=1 global=25088,0 local=128,0",
        "clEnqueueNDRangeKernel dims=1 global=25088,0 local=128,0"}},
      {1.0f, 0.5f, 1000, 0, {"clEnqueueNDRangeKernel dims=1 global=100096,0 local=128,0"}},
      {0.0f, 0.0f, 0, 0, {}},
  };
  // 100 by 1000 pixels: a 0.25 share is 250 rows, 25000 items, rounded up to 25088 (196 times
  // 128); 1000 rows round 100000 up to 100096.
  ASSERT_TRUE(init(2, true, false, nullptr, 100, 1000));
  // Switched to mode 2 after init so the per-device ratios decide the bands.
  plugin_.julia4d_update_global_params(2, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ratio0) + "/" + std::to_string(c.ratio1));
    plugin_.julia4d_update_device_params(0, nullptr, c.ratio0);
    plugin_.julia4d_update_device_params(1, nullptr, c.ratio1);
    sim_.clear_trace();
    LogCapture log;
    // Even when no device has rows the frame succeeds and logs nothing.
    EXPECT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    const std::vector<JuliaBand>& bands = plugin_.julia().last_bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].rows, c.rows0);
    EXPECT_EQ(bands[1].rows, c.rows1);
    // Bands follow each other from the top, so the second starts where the first ends.
    EXPECT_EQ(bands[1].row_offset, c.rows0);
    Lines launches;
    for (const std::string& line : sim_.trace()) {
      if (line.rfind("clEnqueueNDRangeKernel", 0) == 0) launches.push_back(line);
    }
    EXPECT_EQ(launches, c.launches);
  }
}

// Own contexts, one device writing a GL pixel buffer and one a GL image:
// each is launched with the kind of its own kernel.
TEST_F(JuliaOnSim, MixedOutputKindsLaunchEachDeviceWithItsOwnKind) {
  Texture with_buffer(7, 9), image_only(8, 0);
  ASSERT_TRUE(plugin_.ensure_cl_catalogue());
  // Device 0 of platform 0 is given a texture with a GL buffer, while init hands the image-only
  // texture to the other device.
  ASSERT_TRUE(plugin_.set_cl_device_texture(0, 0, with_buffer.texture));
  ASSERT_TRUE(init(2, true, true, image_only.texture));
  const Lines trace = sim_.trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "clCreateKernel JuliaGPU_pbo"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "clCreateKernel JuliaGPU_img"), trace.end());
  sim_.clear_trace();
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  Lines launches;
  for (const std::string& line : sim_.trace()) {
    if (line.rfind("clEnqueueNDRangeKernel", 0) == 0) launches.push_back(line);
  }
  // Device 0 draws its 5 rows as 512 items in one dimension; device 1 launches the two-dimensional
  // image range.
  EXPECT_EQ(launches, (Lines{"clEnqueueNDRangeKernel dims=1 global=512,0 local=128,0",
                             "clEnqueueNDRangeKernel dims=2 global=128,128 local=128,1"}));
  // Device 0 is left without a texture before with_buffer is released at the end of the body.
  ASSERT_TRUE(plugin_.set_cl_device_texture(0, 0, nullptr));
}

// A runtime without an entry point that a frame calls is refused when the
// renderer starts, before anything is made; the GL ones count with sharing.
TEST_F(JuliaOnSim, ARuntimeMissingAFrameEntryPointFailsTheInit) {
  const struct {
    const char* entry;
    bool sharing;
  } cases[] = {{"clSetKernelArg", false},         {"clEnqueueWriteBuffer", false},
               {"clEnqueueNDRangeKernel", false}, {"clEnqueueReadBuffer", false},
               {"clFinish", false},               {"clEnqueueAcquireGLObjects", true},
               {"clEnqueueReleaseGLObjects", true}};
  Texture texture(7, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // A previous case may have left the renderer in some state; cleanup makes each init start from
    // nothing.
    plugin_.julia4d_cleanup();
    sim_.hide_entry(c.entry);
    LogCapture log;
    EXPECT_FALSE(init(1, true, c.sharing, c.sharing ? texture.texture : nullptr));
    EXPECT_EQ(log.lines(),
              (Lines{std::string("Julia4D init - the OpenCL runtime has no ") + c.entry + "."}));
    // No live object shows the refusal came before any object was made.
    EXPECT_EQ(sim_.live_objects(), 0);
    EXPECT_FALSE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  }
  // Without sharing the GL entry points are not needed.
  plugin_.julia4d_cleanup();
  // Hiding a GL entry point does not matter when sharing is off.
  sim_.hide_entry("clEnqueueAcquireGLObjects");
  EXPECT_TRUE(init(1, true, false, nullptr));
  sim_.hide_entry("");
}

// One failing entry point on one path: own or shared contexts, GL sharing or not, and a GL buffer
// name that picks the buffer output when non-zero. error_start is matched as a prefix of an
// error-level log line unless whole_line is set.
struct FailingStep {
  const char* entry;
  bool own_contexts;
  bool sharing;
  vexa3d::u32 pbo;
  const char* error_start;
  bool whole_line = false;  // error_start is the whole line
};

// Every call of each making entry point fails in turn, on every path: the
// init answers false, writes its error line and leaves no object behind.
TEST_F(JuliaOnSim, AFailureAtAnyStepReleasesEverything) {
  const FailingStep steps[] = {
      {"clCreateContext", true, false, 0, "OpenCL context creation failed (error: -6) - device"},
      {"clCreateContext", false, false, 0, "OpenCL context creation failed (error: -6)s", true},
      {"clCreateProgramWithSource", true, false, 0, "OpenCL program creation failed (error: -6)", true},
      {"clCreateProgramWithSource", false, false, 0, "OpenCL program creation failed (error: -6)s", true},
      {"clBuildProgram", true, false, 0, "OpenCL device "},
      {"clBuildProgram", false, false, 0, "OpenCL device "},
      {"clCreateCommandQueue", true, false, 0, "Failed to create OpenCL command queue"},
      {"clCreateBuffer", true, false, 0, "Failed to create OpenCL "},
      {"clCreateBuffer", false, false, 0, "Failed to create OpenCL "},
      {"clCreateFromGLTexture2D", true, true, 0,
       "Failed to create OpenCL pixel buffer from OpenGL texture (CL error = -6)."},
      {"clCreateFromGLTexture2D", false, true, 0,
       "Failed to create OpenCL pixel buffer from OpenGL texture (CL error = -6)."},
      {"clCreateFromGLBuffer", true, true, 9,
       "Failed to create OpenCL pixel buffer from OpenGL texture (CL error = -6)."},
      {"clCreateKernel", true, false, 0, "OpenCL kernel creation failed (error: -6)"},
      {"clCreateKernel", false, true, 0, "OpenCL kernel creation failed (error: -6)"},
      {"clSetKernelArg", true, false, 0, "OpenCL kernel arguments could not be set."},
  };
  Texture texture(7, 0);
  for (const FailingStep& step : steps) {
    // Rows without a GL buffer set gl_pbo back to 0, so they take the image path.
    texture.texture->get_data_ptr()->gl_pbo = step.pbo;
    vexa3d::Texture* given = step.sharing ? texture.texture : nullptr;
    // How often the entry point is called by a successful init.
    sim_.set_scenario(two_gpu_platform());
    // A successful init on the same path counts how many calls of the entry point a failure can
    // land on.
    ASSERT_TRUE(init(2, step.own_contexts, step.sharing, given));
    int calls = 0;
    for (const std::string& line : sim_.trace()) calls += line.rfind(step.entry, 0) == 0 ? 1 : 0;
    // clSetKernelArg never appears in the traces, so counting would find none; it gets one failing
    // call.
    if (std::string(step.entry) == "clSetKernelArg") calls = 1;
    ASSERT_GT(calls, 0) << step.entry;
    // The counting init is undone so the failing init starts with nothing made.
    plugin_.julia().release();
    for (int failing = 0; failing < calls; ++failing) {
      SCOPED_TRACE(std::string(step.entry) + " call " + std::to_string(failing + 1) +
                   (step.own_contexts ? ", own contexts" : ", one context"));
      json scenario = two_gpu_platform();
      json sequence = json::array();
      // The sequence holds `failing` successes, then -6, then 0: with failing = 1 it is [0, -6,
      // 0], so the second call fails and later calls succeed.
      for (int k = 0; k < failing; ++k) sequence.push_back(0);
      sequence.push_back(-6);
      sequence.push_back(0);
      scenario["status"][step.entry] = json{{"sequence", sequence}};
      sim_.set_scenario(scenario);
      LogCapture log;
      EXPECT_FALSE(init(2, step.own_contexts, step.sharing, given));
      EXPECT_FALSE(plugin_.julia().initialized());
      EXPECT_EQ(sim_.live_objects(), 0);
      // Releasing must not touch any handle twice or any handle it never made.
      EXPECT_EQ(sim_.bad_releases(), 0);
      bool found = false;
      for (const auto& entry : log.entries()) {
        const bool matches = step.whole_line ? entry.second == step.error_start
                                             : entry.second.rfind(step.error_start, 0) == 0;
        if (entry.first == vexa3d::LOG_LEVEL_ERROR && matches) found = true;
      }
      EXPECT_TRUE(found) << "no error line " << (step.whole_line ? "\"" : "starting \"")
                         << step.error_start << "\"";
      // A failed init must also leave the frame refused.
      EXPECT_FALSE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
    }
  }
}

TEST_F(JuliaOnSim, CleanupReleasesEveryObject) {
  Texture texture(7, 9);
  ASSERT_TRUE(init(2, true, true, texture.texture));
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  // A frame on the GL-buffer path with two devices leaves objects alive until release.
  EXPECT_GT(sim_.live_objects(), 0);
  plugin_.julia().release();
  EXPECT_EQ(sim_.live_objects(), 0);
  EXPECT_EQ(sim_.bad_releases(), 0);
  EXPECT_TRUE(plugin_.julia4d_cleanup());
  // Cleanup also gives back the runtime handles the plug-in held.
  EXPECT_EQ(sim_.handles_held(), 0);
  EXPECT_FALSE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
}

TEST_F(JuliaOnSim, InitStartsFromTheDefaultsAndASecondInitChangesNothing) {
  const float mu[4] = {1, 1, 1, 1};
  // Values set before init are overwritten: the checks below see the defaults, not these.
  plugin_.julia4d_update_mu_params(&mu);
  plugin_.julia4d_update_render_params(0, 4, 0, 30, 0.5f, 1);
  ASSERT_TRUE(init(1, true, false, nullptr));
  const RenderingConfig& c = plugin_.julia().config();
  EXPECT_EQ(c.num_gpus, 1u);
  EXPECT_EQ(c.mu[0], -0.278f);
  EXPECT_EQ(c.superSamplingSize, 2);
  EXPECT_EQ(c.actvateFastRendering, 1);
  EXPECT_EQ(c.enableShadow, 1);
  EXPECT_EQ(c.maxIterations, 10u);
  EXPECT_EQ(c.epsilon, 0.00225f);
  EXPECT_EQ(c.camera.orig[2], 6.0f);
  // The camera's x axis is scaled by width over height times 0.51: 100 * 0.51 / 10 = 5.1, so its x
  // and z parts squared sum to 26.01.
  EXPECT_NEAR(c.camera.x[0] * c.camera.x[0] + c.camera.x[2] * c.camera.x[2],
              (100 * 0.51f / 10) * (100 * 0.51f / 10), 1e-3f);
  sim_.clear_trace();
  // A second init on an initialised renderer makes no OpenCL call and keeps the first width of
  // 100.
  EXPECT_TRUE(plugin_.julia4d_init_from_source(nullptr, nullptr, 0, 640, 480, kSource,
                                               kSourceLength, false, nullptr, 1.0f));
  EXPECT_TRUE(sim_.trace().empty());
  EXPECT_EQ(plugin_.julia().config().width, 100u);
}

TEST_F(JuliaOnSim, RefusedArguments) {
  ASSERT_TRUE(plugin_.ensure_cl_catalogue());
  struct Case {
    const char* source;
    u64 length, platform, width, height;
  } cases[] = {
      {nullptr, 10, 0, 64, 64},
      {kSource, 0, 0, 64, 64},
      {kSource, kSourceLength, 0, 0, 64},
      {kSource, kSourceLength, 0, 64, 0},
      {kSource, kSourceLength, 0, 1ull << 32, 1},
      {kSource, kSourceLength, 0, 1ull << 20, 1ull << 20},
      {kSource, kSourceLength, 0, ~0ull, ~0ull},
      {kSource, kSourceLength, 1, 64, 64},
  };
  // Each case is refused before the runtime is called; the last one names platform 1 while the
  // scenario has only platform 0.
  for (const Case& c : cases) {
    sim_.clear_trace();
    EXPECT_FALSE(plugin_.julia4d_init_from_source(nullptr, nullptr, c.platform, c.width, c.height,
                                                  c.source, c.length, false, nullptr, 1.0f));
    EXPECT_TRUE(sim_.trace().empty());
  }
  // After only refused inits, no frame can be drawn.
  EXPECT_FALSE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
}

TEST_F(JuliaOnSim, APlatformWithoutDevicesFailsTheInit) {
  // A platform listed with no devices.
  sim_.set_scenario(json::parse(R"({"platforms": [{"name": "Empty", "devices": []}]})"));
  LogCapture log;
  EXPECT_FALSE(plugin_.julia4d_init_from_source(nullptr, nullptr, 0, 64, 64, kSource,
                                                kSourceLength, false, nullptr, 1.0f));
  EXPECT_FALSE(log.lines().empty());
}

TEST_F(JuliaOnSim, InitFromFile) {
  // A null path and a missing file are both refused.
  EXPECT_FALSE(plugin_.julia4d_init_from_file(nullptr, nullptr, 0, 64, 64, nullptr, false,
                                              nullptr, 1.0f));
  EXPECT_FALSE(plugin_.julia4d_init_from_file(nullptr, nullptr, 0, 64, 64, "no_such_kernel.cl",
                                              false, nullptr, 1.0f));
  // Named by process, so runs side by side do not share the files.
  const std::string pid = std::to_string(_getpid());
  const std::string empty_name = "julia_empty_kernel_" + pid + ".cl";
  const std::string kernel_name = "julia_kernel_" + pid + ".cl";
  const char* empty = empty_name.c_str();
  // Creates an empty file, which is refused as kernel source.
  std::fclose(std::fopen(empty, "wb"));
  EXPECT_FALSE(plugin_.julia4d_init_from_file(nullptr, nullptr, 0, 64, 64, empty, false, nullptr,
                                              1.0f));
  const char* path = kernel_name.c_str();
  std::FILE* file = std::fopen(path, "wb");
  std::fwrite(kSource, 1, kSourceLength, file);
  std::fclose(file);
  sim_.clear_trace();
  EXPECT_TRUE(plugin_.julia4d_init_from_file(nullptr, nullptr, 0, 64, 64, path, false, nullptr,
                                             1.0f));
  // Entry 0 is the context; entry 1 shows that the file's bytes reach the runtime with the same
  // length as kSource.
  EXPECT_EQ(sim_.trace().at(1), kProgram);
  std::remove(empty);
  std::remove(path);
}

// Shared between the callback and the progress test, which clears it before use.
std::vector<std::pair<float, std::string>> g_reports;
void record_progress(float increment, const char* caption, void*) {
  // A null caption is stored as an empty string.
  g_reports.emplace_back(increment, caption != nullptr ? caption : "");
}

TEST_F(JuliaOnSim, ProgressAddsUpToTheRange) {
  g_reports.clear();
  plugin_.set_progress_callback(nullptr, record_progress, nullptr);
  // With two devices on own contexts the init reports 8 steps, whose increments must add up to 1.
  ASSERT_TRUE(init(2, true, false, nullptr));
  float sum = 0;
  for (const auto& r : g_reports) sum += r.first;
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  ASSERT_EQ(g_reports.size(), 8u);
  EXPECT_EQ(g_reports.front().second, "Julia4D init...");
  EXPECT_EQ(g_reports.back().second, "Julia4D init DONE.");
}

// The tint and ratio belong to the catalogue's device records: without a
// catalogue the call sets nothing and loads nothing, a device past the count
// is ignored, and the cleanup's new catalogue starts again from ratio 0.5
// and no tint.
TEST_F(JuliaOnSim, DeviceParamsLiveInTheCatalogue) {
  const float red[4] = {1, 0, 0, 0};
  // Without a catalogue this call neither sets anything nor loads the runtime.
  plugin_.julia4d_update_device_params(0, &red, 0.9f);
  EXPECT_EQ(sim_.loads(), 0) << "no catalogue is loaded for the call";
  ASSERT_TRUE(plugin_.ensure_cl_catalogue());
  // Index 2 is past the two devices and is ignored.
  plugin_.julia4d_update_device_params(2, &red, 0.9f);
  plugin_.julia4d_update_device_params(1, &red, 0.3f);
  // A null tint leaves device 0's colour as it was and only sets its ratio.
  plugin_.julia4d_update_device_params(0, nullptr, 0.7f);
  ASSERT_TRUE(init(2, true, false, nullptr));
  plugin_.julia4d_update_global_params(2, true);
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  // In mode 2 the 10 rows split as 0.7 and 0.3 of the height: 7 and 3.
  EXPECT_EQ(plugin_.julia().last_bands()[0].rows, 7u);
  EXPECT_EQ(plugin_.julia().last_bands()[1].rows, 3u);
  EXPECT_EQ(plugin_.julia().config().device_color[0], 1.0f) << "device 1 drew last, in red";

  // Cleanup builds a new catalogue, so the ratios fall back to 0.5 each (5 rows) and the tint to
  // zero.
  ASSERT_TRUE(plugin_.julia4d_cleanup());
  ASSERT_TRUE(init(2, true, false, nullptr));
  plugin_.julia4d_update_global_params(2, true);
  ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
  EXPECT_EQ(plugin_.julia().last_bands()[0].rows, 5u);
  EXPECT_EQ(plugin_.julia().last_bands()[1].rows, 5u);
  const float* tint = plugin_.julia().config().device_color;
  EXPECT_EQ(tint[0] + tint[1] + tint[2] + tint[3], 0.0f);
}

// Mode 1: each device's compute power over its type's total on the
// platform. Devices whose power is unknown (no units or clock reported,
// a total of 0) share the rows evenly instead of drawing nothing.
TEST_F(JuliaOnSim, ComputePowerShares) {
  // Units per device and device 1's type, with the rows expected from 30.
  const struct {
    int units0, units1, type1;
    std::uint32_t rows0, rows1;
  } cases[] = {
      {16, 8, 4, 20, 10},
      {0, 0, 4, 15, 15},
      {16, 4, 2, 30, 0},  // a GPU and a CPU, each the whole of its type
  };
  // Equal clocks of 1000 make the share follow units: 16 and 8 of 24 give 20 and 10 of 30 rows.
  // With no units both powers are 0 and the rows split 15 and 15. A GPU and a CPU each get a ratio
  // of 1, so the first takes all 30 rows and the second none.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.units0) + "/" + std::to_string(c.units1));
    // Cleanup first, so the new scenario's devices are read by a fresh catalogue.
    plugin_.julia4d_cleanup();
    json scenario = two_gpu_platform();
    scenario["platforms"][0]["devices"][0]["compute_units"] = c.units0;
    scenario["platforms"][0]["devices"][1]["compute_units"] = c.units1;
    scenario["platforms"][0]["devices"][1]["type"] = c.type1;
    sim_.set_scenario(scenario);
    ASSERT_TRUE(init(2, true, false, nullptr, 100, 30));
    // Mode 1 is set after init, as in the mode 2 tests.
    plugin_.julia4d_update_global_params(1, true);
    ASSERT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
    const std::vector<JuliaBand>& bands = plugin_.julia().last_bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].rows, c.rows0);
    EXPECT_EQ(bands[1].rows, c.rows1);
  }
}

// A plug-in destroyed while its renderer is initialised gives back every
// OpenCL object and the runtime.
TEST_F(JuliaOnSim, DestroyingThePluginReleasesTheRenderer) {
  // NOTE: the simulated runtime is held here too, so that its count of live
  // objects outlives the plug-in's own hold.
  HMODULE runtime = nullptr;
  {
    // A plug-in of its own, without the fixture's catalogue or device selection, which the init
    // manages by itself.
    DemoLib plugin;
    ASSERT_TRUE(plugin.julia4d_init_from_source(nullptr, nullptr, 0, 100, 10, kSource, kSourceLength,
                                                false, nullptr, 1.0f));
    ASSERT_TRUE(plugin.julia4d_compute(nullptr, 0.0f, nullptr));
    // With flags 0 GetModuleHandleExW adds a reference to the loaded module, which FreeLibrary
    // below gives back.
    ASSERT_TRUE(GetModuleHandleExW(0, L"OpenCL.dll", &runtime));
    EXPECT_GT(sim_.live_objects(), 0);
  }
  // These are read after the plug-in's destructor ran but while the extra reference keeps the
  // runtime loaded.
  EXPECT_EQ(sim_.live_objects(), 0);
  EXPECT_EQ(sim_.bad_releases(), 0);
  EXPECT_EQ(sim_.handles_held(), 0);
  FreeLibrary(runtime);
}

// The renderer's release, on a failed init as on cleanup, frees the
// selected-device list and sets its count to 0.
TEST_F(JuliaOnSim, AFailedInitAndTheCleanupEndTheSelection) {
  json failing = two_gpu_platform();
  failing["status"]["clCreateContext"] = -6;
  sim_.set_scenario(failing);
  EXPECT_FALSE(init(2, true, false, nullptr));
  // Starts at 9 so a count of 0 shows the call wrote it.
  u64 value = 9;
  ASSERT_TRUE(plugin_.cl_device_indices_count(0, &value));
  EXPECT_EQ(value, 0u);
  // With the selection emptied, index 0 no longer exists.
  EXPECT_FALSE(plugin_.cl_device_indices_get_value(0, 0, &value));

  sim_.set_scenario(two_gpu_platform());
  ASSERT_TRUE(init(2, true, false, nullptr));
  ASSERT_TRUE(plugin_.cl_device_indices_count(0, &value));
  EXPECT_EQ(value, 2u) << "a successful init keeps it";
  ASSERT_TRUE(plugin_.julia4d_cleanup());
  ASSERT_TRUE(plugin_.cl_device_indices_count(0, &value));
  EXPECT_EQ(value, 0u);
}

// The launch's local size: 128 on an NVIDIA platform, half the kernel's
// work-group size elsewhere, held to what the kernel allows and to at least
// one item. The runtime refuses a local size above the kernel's or of 0.
TEST_F(JuliaOnSim, LocalWorkSizeByVendorAndKernelWorkGroupSize) {
  const char* const kNvidia = "Sim NVIDIA CUDA";
  const char* const kAmd = "Sim AMD Accelerated Parallel Processing";
  // Marks cases in which the work-group query fails with -5 instead of reporting a size.
  const int kFailedQuery = -1;
  const struct {
    const char* platform;
    int work_group_size;
    unsigned local;
  } cases[] = {
      {kNvidia, 256, 128}, {kNvidia, 64, 64}, {kNvidia, 1, 1}, {kNvidia, kFailedQuery, 128},
      {kAmd, 256, 128},    {kAmd, 64, 32},    {kAmd, 1, 1},    {kAmd, kFailedQuery, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + ", work-group size " + std::to_string(c.work_group_size));
    plugin_.julia4d_cleanup();
    // A single GPU with no units or clock given; only the platform name and the kernel's
    // work-group size vary.
    json scenario = json::parse(R"({"platforms": [{"devices": [{"name": "Sim GPU", "type": 4}]}]})");
    scenario["platforms"][0]["name"] = c.platform;
    if (c.work_group_size == kFailedQuery) {
      scenario["status"]["clGetKernelWorkGroupInfo"] = -5;
    } else {
      scenario["platforms"][0]["devices"][0]["kernel_work_group_size"] = c.work_group_size;
    }
    sim_.set_scenario(scenario);
    ASSERT_TRUE(init(1, true, false, nullptr));  // 100 x 10: 1000 pixels
    sim_.clear_trace();
    LogCapture log;
    EXPECT_TRUE(plugin_.julia4d_compute(nullptr, 0.0f, nullptr));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    // Global is 1000 rounded up to a multiple of the local size: 1024 for 128, 64 or 32, and 1000
    // for 1.
    const unsigned global = (1000 + c.local - 1) / c.local * c.local;
    const std::string launch = "clEnqueueNDRangeKernel dims=1 global=" + std::to_string(global) +
                               ",0 local=" + std::to_string(c.local) + ",0";
    const Lines trace = sim_.trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), launch), trace.end()) << "no \"" << launch << "\"";
  }
}

// Bands follow each other, each starting where the previous one ends. A ratio takes that share of
// the height but never more than the rows left: 0.9, 0.9, 0.9 of 1000 give 900, then the 100 left,
// then 0. Ratios above 1 are held to the whole height; negative ratios and NaN give no rows.
TEST(JuliaBands, Split) {
  struct Case {
    std::uint32_t height;
    std::vector<float> ratios;
    std::vector<std::uint32_t> rows;
  } cases[] = {
      {768, {1.0f}, {768}},
      {768, {0.5f}, {384}},  // a device keeps its own ratio, alone too
      // The row the cut-off loses against three thirds goes to the last band.
      {1000, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, {333, 333, 334}},
      {1000, {0.25f, 0.75f}, {250, 750}},
      {1000, {0.25f, 0.25f}, {250, 250}},
      {1000, {0.5f, 0.5f, 0.5f}, {500, 500, 0}},
      {1000, {0.9f, 0.9f, 0.9f}, {900, 100, 0}},
      {1000, {2.0f, 0.5f}, {1000, 0}},
      {1000, {-1.0f, 0.5f}, {0, 500}},
      {1000, {std::numeric_limits<float>::quiet_NaN(), 0.5f}, {0, 500}},
      {10, {0.0f, 0.0f}, {0, 0}},
      {0, {0.5f, 0.5f}, {0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<JuliaBand> bands = split_bands(c.height, c.ratios);
    ASSERT_EQ(bands.size(), c.rows.size());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].rows, c.rows[i]) << "height " << c.height << " band " << i;
      EXPECT_EQ(bands[i].row_offset, offset);
      offset += bands[i].rows;
    }
  }
}

TEST(JuliaBands, RoundUp) {
  std::size_t out = 0;
  // 1000 is not a multiple of 128 and rises to 1024; 1024 already is and stays.
  EXPECT_TRUE(round_up(1000, 128, &out));
  EXPECT_EQ(out, 1024u);
  EXPECT_TRUE(round_up(1024, 128, &out));
  EXPECT_EQ(out, 1024u);
  // A multiple of 0 leaves the value unchanged.
  EXPECT_TRUE(round_up(5, 0, &out));
  EXPECT_EQ(out, 5u);
  // Rounding near the top of size_t would overflow, so the call answers false.
  EXPECT_FALSE(round_up(std::numeric_limits<std::size_t>::max() - 3, 128, &out));
}

TEST(JuliaCamera, BasisAndRefusedCamera) {
  ClEntryPoints cl;
  DemoLib plugin;
  const RenderingConfig& c = plugin.julia().config();
  // The default direction is (-5, -2, -6) normalised; 25 + 4 + 36 = 65.
  const float s = 1.0f / std::sqrt(65.0f);
  EXPECT_NEAR(c.camera.dir[0], -5 * s, 1e-6f);
  EXPECT_NEAR(c.camera.dir[1], -2 * s, 1e-6f);
  EXPECT_NEAR(c.camera.dir[2], -6 * s, 1e-6f);
  const float origin[3] = {0, 0, 4}, target[3] = {0, 0, 0};
  // Looking from (0, 0, 4) at the origin points the camera straight down -z, and its y axis takes
  // the length 0.51.
  plugin.julia4d_update_camera_params(&origin, &target);
  EXPECT_NEAR(c.camera.dir[2], -1.0f, 1e-6f);
  EXPECT_NEAR(c.camera.y[1], 0.51f, 1e-6f);
  LogCapture log;
  // With no new target given the origin moves onto the current target, so the change is refused
  // with one log line and the camera stays as it was.
  plugin.julia4d_update_camera_params(&target, nullptr);
  EXPECT_EQ(c.camera.orig[2], 4.0f) << "a camera on its target is refused";
  EXPECT_NEAR(c.camera.dir[2], -1.0f, 1e-6f);
  EXPECT_EQ(log.lines().size(), 1u);
  const float mu[4] = {-0.3f, -0.6f, 0.11f, 0.4f};
  plugin.julia4d_update_mu_params(&mu);
  // A null mu leaves the previous values; the light update below behaves the same.
  plugin.julia4d_update_mu_params(nullptr);
  EXPECT_EQ(c.mu[3], 0.4f);
  const float light[3] = {1, 2, 3};
  plugin.julia4d_update_light_params(&light);
  plugin.julia4d_update_light_params(nullptr);
  EXPECT_EQ(c.light[2], 3.0f);
  // Without an init these values stay as set, unlike in the test where init restores the defaults.
  plugin.julia4d_update_render_params(0, 4, 0, 20, 0.01f, 1);
  EXPECT_EQ(c.superSamplingSize, 4);
  EXPECT_EQ(c.actvateFastRendering, 0);
  EXPECT_EQ(c.maxIterations, 20u);
}

}  // namespace
