// The data library's Julia kernel source on a real OpenCL runtime (PoCL
// under Wine): it builds with the options the renderer uses, and with
// mu = 0, whose Julia set is the unit ball, a render matches a CPU ray
// tracer of that ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_library_loader.h"
#include "opencl_runtime.h"
#include "julia_unit_ball.h"
#include "rendering_config.h"

namespace {

constexpr std::uint32_t kWidth = 96, kHeight = 64;
constexpr std::size_t kLocalSize = 64;
constexpr std::uint32_t kCanary = 0xDEADBEEFu;

using namespace julia_reference;

RenderingConfig unitBallConfig() { return julia_reference::unitBallConfig(kWidth, kHeight); }

class JuliaKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(torvaneData().complete());
    ASSERT_TRUE(cl_.load()) << "OpenCL.dll or one of its entry points is missing";
    cl_uint platforms = 0;
    ASSERT_EQ(cl_.clGetPlatformIDs_I(1, &platform_, &platforms), CL_SUCCESS);
    ASSERT_GE(platforms, 1u) << "no OpenCL platform";
    ASSERT_EQ(cl_.clGetDeviceIDs_I(platform_, CL_DEVICE_TYPE_ALL, 1, &device_, nullptr), CL_SUCCESS);
    cl_int status = 0;
    context_ = cl_.clCreateContext_I(nullptr, 1, &device_, nullptr, nullptr, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    queue_ = cl_.clCreateCommandQueue_I(context_, device_, 0, &status);
    ASSERT_EQ(status, CL_SUCCESS);
  }

  void TearDown() override {
    if (program_) cl_.clReleaseProgram_I(program_);
    if (queue_) cl_.clReleaseCommandQueue_I(queue_);
    if (context_) cl_.clReleaseContext_I(context_);
  }

  // Builds the data library's kernel source; the build log on failure.
  std::string build(const char* options) {
    const char* source = static_cast<const char*>(torvaneData().data_get_buffer_I("opencl_julia4d_prog"));
    const std::size_t length = std::size_t(torvaneData().data_get_buffer_size_I("opencl_julia4d_prog"));
    cl_int status = 0;
    if (program_) cl_.clReleaseProgram_I(program_);
    program_ = cl_.clCreateProgramWithSource_I(context_, 1, &source, &length, &status);
    if (status != CL_SUCCESS) return "program creation failed: " + std::to_string(status);
    if (cl_.clBuildProgram_I(program_, 1, &device_, options, nullptr, nullptr) == CL_SUCCESS) return "";
    std::string log(65536, '\0');
    std::size_t used = 0;
    cl_.clGetProgramBuildInfo_I(program_, device_, CL_PROGRAM_BUILD_LOG, log.size(), &log[0], &used);
    log.resize(used);
    return log.empty() ? "build failed" : log;
  }

  // Renders rows [first_row, first_row + rows) into `pixels` through
  // JuliaGPU_pbo (a buffer, one dimension) or JuliaGPU_img (an image, two
  // dimensions), each launched over global sizes rounded up to whole work
  // groups as the renderer launches them.
  void renderBand(RenderingConfig config, std::uint32_t first_row, std::uint32_t rows, cl_mem pixels,
                  bool image = false) {
    config.height_offset = first_row;
    config.height_per_gpu = rows;
    cl_int status = 0;
    cl_mem config_buffer =
        cl_.clCreateBuffer_I(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof config, &config, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    cl_kernel kernel = cl_.clCreateKernel_I(program_, image ? "JuliaGPU_img" : "JuliaGPU_pbo", &status);
    ASSERT_EQ(status, CL_SUCCESS);
    const cl_uint pixel_offset = first_row * kWidth, gpu_index = 0;
    const cl_int show_device = 0, accumulate = 1;
    const float sample = 0.0f;
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 0, sizeof pixels, &pixels), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 1, sizeof config_buffer, &config_buffer), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 2, sizeof pixel_offset, &pixel_offset), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 3, sizeof first_row, &first_row), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 4, sizeof rows, &rows), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 5, sizeof gpu_index, &gpu_index), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 6, sizeof show_device, &show_device), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 7, sizeof accumulate, &accumulate), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 8, sizeof sample, &sample), CL_SUCCESS);
    ASSERT_EQ(cl_.clSetKernelArg_I(kernel, 9, sizeof sample, &sample), CL_SUCCESS);
    auto roundUp = [](std::size_t n, std::size_t step) { return (n + step - 1) / step * step; };
    if (image) {
      const std::size_t local[2] = {8, 8};
      const std::size_t global[2] = {roundUp(kWidth, 8), roundUp(rows, 8)};
      ASSERT_EQ(cl_.clEnqueueNDRangeKernel_I(queue_, kernel, 2, nullptr, global, local, 0, nullptr, nullptr), CL_SUCCESS);
    } else {
      const std::size_t global = roundUp(std::size_t(rows) * kWidth, kLocalSize);
      ASSERT_EQ(cl_.clEnqueueNDRangeKernel_I(queue_, kernel, 1, nullptr, &global, &kLocalSize, 0, nullptr, nullptr),
                CL_SUCCESS);
    }
    ASSERT_EQ(cl_.clFinish_I(queue_), CL_SUCCESS);
    cl_.clReleaseKernel_I(kernel);
    cl_.clReleaseMemObject_I(config_buffer);
  }

  OpenCLRuntime cl_;
  cl_platform_id platform_ = nullptr;
  cl_device_id device_ = nullptr;
  cl_context context_ = nullptr;
  cl_command_queue queue_ = nullptr;
  cl_program program_ = nullptr;
};

TEST_F(JuliaKernel, BuildsWithAndWithoutTheRenderersOptions) {
  for (const char* options : {"-cl-mad-enable -cl-fast-relaxed-math", ""}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(build(options), "");
    for (const char* name : {"JuliaGPU_img", "JuliaGPU_pbo"}) {
      cl_int status = 0;
      cl_kernel kernel = cl_.clCreateKernel_I(program_, name, &status);
      EXPECT_EQ(status, CL_SUCCESS) << name;
      if (kernel) cl_.clReleaseKernel_I(kernel);
    }
  }
}

// Tolerance: the ray marcher stops within epsilon of the surface and takes
// its normal from differences of the distance estimate, so interior pixels
// differ from the exact sphere by a few levels; only silhouette pixels,
// where a ray grazes the ball, may differ more (under 3 % of the picture).
TEST_F(JuliaKernel, UnitBallInTwoBandsMatchesTheCpuReference) {
  ASSERT_EQ(build("-cl-mad-enable -cl-fast-relaxed-math"), "");
  const RenderingConfig config = unitBallConfig();
  const std::size_t pixel_count = std::size_t(kWidth) * kHeight;
  std::vector<std::uint32_t> pixels(pixel_count, kCanary);
  cl_int status = 0;
  cl_mem buffer = cl_.clCreateBuffer_I(context_, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                     pixels.size() * sizeof(std::uint32_t), pixels.data(), &status);
  ASSERT_EQ(status, CL_SUCCESS);
  // Bands of 27 and 37 rows: neither pixel count is a multiple of 64.
  renderBand(config, 0, 27, buffer);
  renderBand(config, 27, kHeight - 27, buffer);
  ASSERT_EQ(cl_.clEnqueueReadBuffer_I(queue_, buffer, CL_TRUE, 0, pixels.size() * sizeof(std::uint32_t), pixels.data(),
                                    0, nullptr, nullptr),
            CL_SUCCESS);
  cl_.clReleaseMemObject_I(buffer);

  expectUnitBall(config, pixels, kHeight);
}

TEST_F(JuliaKernel, ARoundedUpLaunchWritesOnlyItsBand) {
  ASSERT_EQ(build("-cl-mad-enable -cl-fast-relaxed-math"), "");
  // The band's 27 x 96 pixels are not a multiple of the work-group size:
  // the launch has items past the band, and the canaries after the band's
  // pixels must survive them.
  constexpr std::uint32_t kRows = 27;
  const std::size_t band_pixels = std::size_t(kRows) * kWidth;
  std::vector<std::uint32_t> pixels(band_pixels + kLocalSize, kCanary);
  cl_int status = 0;
  cl_mem buffer = cl_.clCreateBuffer_I(context_, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                     pixels.size() * sizeof(std::uint32_t), pixels.data(), &status);
  ASSERT_EQ(status, CL_SUCCESS);
  renderBand(unitBallConfig(), 0, kRows, buffer);
  ASSERT_EQ(cl_.clEnqueueReadBuffer_I(queue_, buffer, CL_TRUE, 0, pixels.size() * sizeof(std::uint32_t), pixels.data(),
                                    0, nullptr, nullptr),
            CL_SUCCESS);
  cl_.clReleaseMemObject_I(buffer);
  for (std::size_t i = 0; i < band_pixels; ++i) ASSERT_NE(pixels[i], kCanary) << "pixel " << i << " not rendered";
  for (std::size_t i = band_pixels; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], kCanary) << "written past the band";
}

TEST_F(JuliaKernel, ImageKernelWritesItsBandOfTheImage) {
  ASSERT_EQ(build("-cl-mad-enable -cl-fast-relaxed-math"), "");
  // Rows 0-26 of the unit ball into an image whose other rows hold a
  // canary: the launch covers 96 x 32 items, so rows 27-31 must be guarded.
  constexpr std::uint32_t kRows = 27;
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight, kCanary);
  const cl_image_format format{CL_RGBA, CL_UNORM_INT8};
  cl_int status = 0;
  cl_mem image = cl_.clCreateImage2D_I(context_, CL_MEM_WRITE_ONLY | CL_MEM_COPY_HOST_PTR, &format, kWidth, kHeight, 0,
                                     pixels.data(), &status);
  ASSERT_EQ(status, CL_SUCCESS);
  renderBand(unitBallConfig(), 0, kRows, image, true);
  const std::size_t origin[3] = {0, 0, 0}, region[3] = {kWidth, kHeight, 1};
  ASSERT_EQ(cl_.clEnqueueReadImage_I(queue_, image, CL_TRUE, origin, region, 0, 0, pixels.data(), 0, nullptr, nullptr),
            CL_SUCCESS);
  cl_.clReleaseMemObject_I(image);
  expectUnitBall(unitBallConfig(), pixels, kRows);
  for (std::size_t i = std::size_t(kRows) * kWidth; i < pixels.size(); ++i)
    ASSERT_EQ(pixels[i], kCanary) << "written past the band at pixel " << i;
}

}  // namespace
