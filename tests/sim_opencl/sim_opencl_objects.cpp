// The simulated runtime's object entry points: contexts, programs, queues,
// memory objects, kernels and OpenGL sharing. Every call is written to a
// trace that tests read, every object made is counted until it is released,
// and any entry point can be made to fail through the scenario's "status".
// No kernel runs: reads give zero bytes.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cl_objects_api.h"
#include "sim_opencl_shared.h"

namespace {

using json = nlohmann::json;

// Created objects get a third range above the devices. Numbering starts at 1, so the first object
// is kObjectBase + 0x10.
constexpr std::uint64_t kObjectBase = sizeof(void*) == 8 ? 0x2C0000000ull : 0x2C000000ull;
constexpr std::uint64_t kObjectStride = 0x10;
constexpr cl_int kInvalidValue = -30;
constexpr cl_int kInvalidObject = -38;  // CL_INVALID_MEM_OBJECT, for any bad handle here
constexpr cl_int kInvalidGlobalWorkSize = -63;
constexpr cl_int kInvalidWorkGroupSize = -54;
constexpr cl_int kBuildFailure = -11;

// One formatted line per traced call, kept until SimOpenCL_ClearTrace.
std::vector<std::string> g_trace;
std::map<std::uintptr_t, std::string> g_live;  // handle -> kind
// Read by refused_local_size to find the device whose kernel_work_group_size limits a launch on
// the queue.
std::map<std::uintptr_t, cl_device_id> g_queue_devices;  // queue -> its device
// Pre-incremented in make(), so handles never repeat within a process and a released handle stays
// unknown.
std::uint64_t g_next = 0;
// Counts release calls whose handle was not live or was of another kind.
int g_bad_releases = 0;

// Widens size_t to match %llu in both 32- and 64-bit builds.
unsigned long long ull(size_t value) { return value; }

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // Lines longer than 511 characters are truncated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_trace.emplace_back(line);
}

// The status the scenario forces on an entry point; 0 when it answers normally.
cl_int forced(const char* entry) {
    constexpr std::int64_t kNotForced = INT64_MIN;
    // Unlike the query half, only the entry point's own name is looked up, and a forced 0 means
    // the same as no key.
    const std::int64_t value = sim_scenario().status(0, entry, kNotForced);
    return value == kNotForced ? 0 : static_cast<cl_int>(value);
}

size_t kernel_work_group_size(const json& device) {
    // Defaults to 256 when the device node has no "kernel_work_group_size".
    return static_cast<size_t>(sim_scenario().integer(device, "kernel_work_group_size", 256));
}

// A local size the runtime refuses: a zero, a global size it does not
// divide, or more items than the queue's device runs of a kernel.
bool refused_local_size(cl_command_queue queue, cl_uint dims, const size_t* global, const size_t* local) {
    // A null local size leaves the choice to the runtime and is never refused here.
    if (local == nullptr) return false;
    size_t items = 1;
    for (cl_uint d = 0; d < dims; ++d) {
        // For example, global 1920 with local 16 divides evenly into 120 groups, while local 7
        // leaves a remainder of 2 and is refused.
        if (local[d] == 0 || global[d] % local[d] != 0) return true;
        items *= local[d];
    }
    auto it = g_queue_devices.find(reinterpret_cast<std::uintptr_t>(queue));
    const json* device = it != g_queue_devices.end() ? sim_device_of(it->second) : nullptr;
    // The item limit is applied only when the queue's device is known and still exists in the
    // scenario. With the default of 256, local 16x16 (256 items) passes and 32x16 (512 items) is
    // refused.
    return device != nullptr && items > kernel_work_group_size(*device);
}

void* make(const char* kind) {
    // The first object made is kObjectBase + 16 * 1; the kind string is what is_live compares
    // against later.
    const std::uintptr_t handle = static_cast<std::uintptr_t>(kObjectBase + kObjectStride * ++g_next);
    g_live[handle] = kind;
    return reinterpret_cast<void*>(handle);
}

bool is_live(const void* object, const char* kind) {
    auto it = g_live.find(reinterpret_cast<std::uintptr_t>(object));
    // The kind must match as well, so a kernel handle passed where a program is expected is
    // treated as unknown.
    return it != g_live.end() && it->second == kind;
}

// Makes an object of `kind` unless the entry point is forced to fail.
template <class Handle>
Handle create(const char* entry, const char* kind, cl_int* status) {
    const cl_int failure = forced(entry);
    // status receives 0 on success, or the forced value otherwise.
    if (status != nullptr) *status = failure;
    return failure != 0 ? nullptr : static_cast<Handle>(make(kind));
}

cl_int release(const char* entry, const char* kind, void* object) {
    // Traced before the check, so bad releases also appear in the trace, marked "unknown".
    trace("%s %s", entry, is_live(object, kind) ? "" : "unknown");
    if (!is_live(object, kind)) {
        ++g_bad_releases;
        return kInvalidObject;
    }
    // Erasing the entry makes a second release of the same handle a bad release.
    g_live.erase(reinterpret_cast<std::uintptr_t>(object));
    return 0;
}

std::string property_list(const cl_context_properties* properties) {
    std::string out;
    // Properties are key/value pairs ended by a 0 key. Only the keys are recorded, in hex joined
    // by commas, and at most the first 16 pairs are read.
    for (int k = 0; properties != nullptr && properties[k] != 0 && k < 32; k += 2) {
        char key[16];
        std::snprintf(key, sizeof key, "%s0x%X", out.empty() ? "" : ",", static_cast<unsigned>(properties[k]));
        out += key;
    }
    return out;
}

// Reachable only through clGetExtensionFunctionAddress. It answers with platform 0's devices
// whatever the properties name.
cl_int KOVA_CL_CALL gl_context_info(const cl_context_properties* properties, cl_uint param, size_t size,
                                    void* value, size_t* size_ret) {
    trace("clGetGLContextInfoKHR 0x%X props=%s", static_cast<unsigned>(param), property_list(properties).c_str());
    const std::size_t count = sim_first_platform_device_count();
    std::vector<cl_device_id> devices;
    for (std::size_t d = 0; d < count; ++d) devices.push_back(sim_device_handle(0, d));
    // The current-device query keeps at most the first device, the devices query keeps all of
    // them, and any other param fails.
    if (param == ClGl_CurrentDeviceForGlContext) devices.resize(devices.empty() ? 0 : 1);
    else if (param != ClGl_DevicesForGlContext) return kInvalidValue;
    // For example, three devices in a 64-bit build give 24 bytes. The size is reported even when
    // the buffer then turns out to be too small.
    const std::size_t bytes = devices.size() * sizeof(cl_device_id);
    if (size_ret != nullptr) *size_ret = bytes;
    if (value != nullptr) {
        if (size < bytes) return kInvalidValue;
        std::memcpy(value, devices.data(), bytes);
    }
    return 0;
}

}  // namespace

SIM_EXPORT cl_context KOVA_CL_CALL clCreateContext(const cl_context_properties* properties, cl_uint num_devices,
                                                   const cl_device_id* devices, void*, void*, cl_int* status) {
    trace("clCreateContext props=%s devices=%u", property_list(properties).c_str(), num_devices);
    // Every listed handle must decode to an existing device. A null list with num_devices above 0
    // fails too, and this check runs before any forced status.
    for (cl_uint d = 0; d < num_devices; ++d) {
        if (devices == nullptr || sim_device_of(devices[d]) == nullptr) {
            if (status != nullptr) *status = -33;  // CL_INVALID_DEVICE
            return nullptr;
        }
    }
    return create<cl_context>("clCreateContext", "context", status);
}

SIM_EXPORT cl_int KOVA_CL_CALL clReleaseContext(cl_context context) {
    return release("clReleaseContext", "context", context);
}

SIM_EXPORT cl_program KOVA_CL_CALL clCreateProgramWithSource(cl_context context, cl_uint count, const char**,
                                                             const size_t* lengths, cl_int* status) {
    // Only the first length is traced; the source text itself is never read.
    trace("clCreateProgramWithSource count=%u length=%llu", count, ull(lengths != nullptr ? lengths[0] : 0));
    if (!is_live(context, "context")) {
        if (status != nullptr) *status = kInvalidObject;
        return nullptr;
    }
    return create<cl_program>("clCreateProgramWithSource", "program", status);
}

SIM_EXPORT cl_int KOVA_CL_CALL clReleaseProgram(cl_program program) {
    return release("clReleaseProgram", "program", program);
}

SIM_EXPORT cl_int KOVA_CL_CALL clBuildProgram(cl_program program, cl_uint num_devices, const cl_device_id*,
                                              const char* options, void*, void*) {
    trace("clBuildProgram devices=%u options=%s", num_devices, options != nullptr ? options : "(none)");
    if (!is_live(program, "program")) return kInvalidObject;
    const cl_int failure = forced("clBuildProgram");
    // The build succeeds unless a status is forced; the program's source plays no part.
    return failure != 0 ? failure : 0;
}

SIM_EXPORT cl_int KOVA_CL_CALL clGetProgramBuildInfo(cl_program, cl_device_id, cl_uint param, size_t size,
                                                     void* value, size_t* size_ret) {
    trace("clGetProgramBuildInfo 0x%X", static_cast<unsigned>(param));
    // The same text is answered whatever the program, device or param.
    const std::string log = "line 1: simulated build error";
    if (size_ret != nullptr) *size_ret = log.size() + 1;
    if (value != nullptr) {
        if (size < log.size() + 1) return kInvalidValue;
        std::memcpy(value, log.c_str(), log.size() + 1);
    }
    return 0;
}

SIM_EXPORT cl_command_queue KOVA_CL_CALL clCreateCommandQueue(cl_context context, cl_device_id device,
                                                              cl_bitfield properties, cl_int* status) {
    trace("clCreateCommandQueue properties=%llu", static_cast<unsigned long long>(properties));
    if (!is_live(context, "context") || sim_device_of(device) == nullptr) {
        if (status != nullptr) *status = kInvalidObject;
        return nullptr;
    }
    cl_command_queue queue = create<cl_command_queue>("clCreateCommandQueue", "queue", status);
    // Records the queue's device so later launches can be checked against that device's group
    // size.
    if (queue != nullptr) g_queue_devices[reinterpret_cast<std::uintptr_t>(queue)] = device;
    return queue;
}

SIM_EXPORT cl_int KOVA_CL_CALL clReleaseCommandQueue(cl_command_queue queue) {
    return release("clReleaseCommandQueue", "queue", queue);
}

SIM_EXPORT cl_mem KOVA_CL_CALL clCreateBuffer(cl_context context, cl_mem_flags flags, size_t size, void*,
                                              cl_int* status) {
    trace("clCreateBuffer flags=0x%llX size=%llu", static_cast<unsigned long long>(flags), ull(size));
    // An unknown context or a zero size both give kInvalidValue here, not kInvalidObject.
    if (!is_live(context, "context") || size == 0) {
        if (status != nullptr) *status = kInvalidValue;
        return nullptr;
    }
    return create<cl_mem>("clCreateBuffer", "mem", status);
}

SIM_EXPORT cl_mem KOVA_CL_CALL clCreateFromGLTexture2D(cl_context context, cl_mem_flags flags, cl_uint target,
                                                       cl_int level, cl_uint texture, cl_int* status) {
    trace("clCreateFromGLTexture2D flags=0x%llX target=0x%X level=%d texture=%u",
          static_cast<unsigned long long>(flags), static_cast<unsigned>(target), level, texture);
    if (!is_live(context, "context")) {
        if (status != nullptr) *status = kInvalidObject;
        return nullptr;
    }
    return create<cl_mem>("clCreateFromGLTexture2D", "mem", status);
}

SIM_EXPORT cl_mem KOVA_CL_CALL clCreateFromGLBuffer(cl_context context, cl_mem_flags flags, cl_uint buffer,
                                                    cl_int* status) {
    trace("clCreateFromGLBuffer flags=0x%llX buffer=%u", static_cast<unsigned long long>(flags), buffer);
    if (!is_live(context, "context")) {
        if (status != nullptr) *status = kInvalidObject;
        return nullptr;
    }
    return create<cl_mem>("clCreateFromGLBuffer", "mem", status);
}

SIM_EXPORT cl_int KOVA_CL_CALL clReleaseMemObject(cl_mem mem) { return release("clReleaseMemObject", "mem", mem); }

SIM_EXPORT cl_kernel KOVA_CL_CALL clCreateKernel(cl_program program, const char* name, cl_int* status) {
    trace("clCreateKernel %s", name != nullptr ? name : "(null)");
    if (!is_live(program, "program")) {
        if (status != nullptr) *status = kInvalidObject;
        return nullptr;
    }
    return create<cl_kernel>("clCreateKernel", "kernel", status);
}

SIM_EXPORT cl_int KOVA_CL_CALL clReleaseKernel(cl_kernel kernel) {
    return release("clReleaseKernel", "kernel", kernel);
}

// NOTE: arguments are not traced (ten per kernel and frame); only refused.
SIM_EXPORT cl_int KOVA_CL_CALL clSetKernelArg(cl_kernel kernel, cl_uint index, size_t, const void*) {
    // Argument indexes 0 to 9 are accepted; the size and value are never looked at.
    if (!is_live(kernel, "kernel") || index > 9) return kInvalidValue;
    return forced("clSetKernelArg");
}

SIM_EXPORT cl_int KOVA_CL_CALL clGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device, cl_uint param,
                                                        size_t size, void* value, size_t* size_ret) {
    trace("clGetKernelWorkGroupInfo 0x%X", static_cast<unsigned>(param));
    const json* d = sim_device_of(device);
    if (!is_live(kernel, "kernel") || d == nullptr) return kInvalidObject;
    if (const cl_int failure = forced("clGetKernelWorkGroupInfo")) return failure;
    // Every kernel reports the same value: its device's kernel_work_group_size.
    const size_t groups = kernel_work_group_size(*d);
    if (size_ret != nullptr) *size_ret = sizeof(groups);
    if (value != nullptr) {
        if (size < sizeof(groups)) return kInvalidValue;
        std::memcpy(value, &groups, sizeof(groups));
    }
    return 0;
}

SIM_EXPORT cl_int KOVA_CL_CALL clEnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel, cl_uint dims,
                                                      const size_t*, const size_t* global, const size_t* local,
                                                      cl_uint, const cl_event*, cl_event* event) {
    trace("clEnqueueNDRangeKernel dims=%u global=%llu,%llu local=%llu,%llu", dims, ull(global[0]),
          ull(dims > 1 ? global[1] : 0), ull(local != nullptr ? local[0] : 0),
          ull(local != nullptr && dims > 1 ? local[1] : 0));
    if (!is_live(queue, "queue") || !is_live(kernel, "kernel")) return kInvalidObject;
    // NOTE: OpenCL 1.x runtimes refuse an empty range.
    for (cl_uint d = 0; d < dims; ++d) {
        // Checked before the local size, so a zero global size is reported even when the local
        // size is also refused.
        if (global[d] == 0) return kInvalidGlobalWorkSize;
    }
    // Refused before the forced status, so the scenario cannot replace this error.
    if (refused_local_size(queue, dims, global, local)) return kInvalidWorkGroupSize;
    const cl_int failure = forced("clEnqueueNDRangeKernel");
    // Each event is a live object counted by SimOpenCL_LiveObjects.
    if (failure == 0 && event != nullptr) *event = static_cast<cl_event>(make("event"));
    return failure;
}

SIM_EXPORT cl_int KOVA_CL_CALL clEnqueueWriteBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                                                    size_t offset, size_t size, const void*, cl_uint,
                                                    const cl_event*, cl_event*) {
    trace("clEnqueueWriteBuffer blocking=%u offset=%llu size=%llu", blocking, ull(offset), ull(size));
    if (!is_live(queue, "queue") || !is_live(buffer, "mem")) return kInvalidObject;
    return forced("clEnqueueWriteBuffer");
}

SIM_EXPORT cl_int KOVA_CL_CALL clEnqueueReadBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                                                   size_t offset, size_t size, void* host, cl_uint,
                                                   const cl_event*, cl_event*) {
    trace("clEnqueueReadBuffer blocking=%u offset=%llu size=%llu", blocking, ull(offset), ull(size));
    if (!is_live(queue, "queue") || !is_live(buffer, "mem")) return kInvalidObject;
    const cl_int failure = forced("clEnqueueReadBuffer");
    // Zeroes `size` bytes at host; the buffer offset is not applied.
    if (failure == 0 && host != nullptr) std::memset(host, 0, size);
    return failure;
}

SIM_EXPORT cl_int KOVA_CL_CALL clEnqueueAcquireGLObjects(cl_command_queue queue, cl_uint count, const cl_mem*,
                                                         cl_uint, const cl_event*, cl_event*) {
    trace("clEnqueueAcquireGLObjects count=%u", count);
    // An unknown queue is the only argument error; the object list is not checked.
    return is_live(queue, "queue") ? forced("clEnqueueAcquireGLObjects") : kInvalidObject;
}

SIM_EXPORT cl_int KOVA_CL_CALL clEnqueueReleaseGLObjects(cl_command_queue queue, cl_uint count, const cl_mem*,
                                                         cl_uint, const cl_event*, cl_event*) {
    trace("clEnqueueReleaseGLObjects count=%u", count);
    return is_live(queue, "queue") ? forced("clEnqueueReleaseGLObjects") : kInvalidObject;
}

SIM_EXPORT cl_int KOVA_CL_CALL clFinish(cl_command_queue queue) {
    trace("clFinish");
    return is_live(queue, "queue") ? forced("clFinish") : kInvalidObject;
}

SIM_EXPORT cl_int KOVA_CL_CALL clFlush(cl_command_queue queue) {
    trace("clFlush");
    return is_live(queue, "queue") ? forced("clFlush") : kInvalidObject;
}

SIM_EXPORT cl_int KOVA_CL_CALL clWaitForEvents(cl_uint count, const cl_event*) {
    trace("clWaitForEvents count=%u", count);
    // The event list is not checked against the live objects.
    return forced("clWaitForEvents");
}

// The OpenGL entry point only when the scenario sets "gl_sharing": true
// (Wine's runtime has none).
SIM_EXPORT void* KOVA_CL_CALL clGetExtensionFunctionAddress(const char* name) {
    // "gl_sharing" is read from the scenario root, and any nonzero integer enables it.
    const bool sharing = sim_scenario().integer(sim_scenario().root(), "gl_sharing", 0) != 0;
    if (sharing && name != nullptr && std::strcmp(name, "clGetGLContextInfoKHR") == 0) {
        // clGetGLContextInfoKHR is the only name that resolves; every other name gives null.
        return reinterpret_cast<void*>(&gl_context_info);
    }
    return nullptr;
}

// --- test hooks (not part of the runtime's interface) ---------------------------

// The calls since the last clear, one line each, joined by '\n'; the whole
// length is answered, at most `size` - 1 bytes are copied.
SIM_EXPORT size_t SimOpenCL_Trace(char* buffer, size_t size) {
    // Rebuilt on every call, so a caller can first pass a null buffer to learn the length and then
    // pass that length + 1.
    std::string all;
    for (const std::string& line : g_trace) all += line + "\n";
    if (buffer != nullptr && size > 0) {
        // Copies at most size - 1 bytes and always NUL-terminates when size is above 0.
        const size_t n = std::min(size - 1, all.size());
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return all.size();
}

// Only the trace is cleared; the live objects and the bad-release count are kept.
SIM_EXPORT void SimOpenCL_ClearTrace() { g_trace.clear(); }

// Objects made and not yet released (events included), and releases of
// handles that were not live.
SIM_EXPORT int SimOpenCL_LiveObjects() { return static_cast<int>(g_live.size()); }
SIM_EXPORT int SimOpenCL_BadReleases() { return g_bad_releases; }
