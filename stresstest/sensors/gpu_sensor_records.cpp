#include "gpu_sensor_records.h"

#include "app_log.h"
#include "app_state.h"
#include "gpu_sensor_facade.h"
#include "test_control.h"
#include "whole_reading.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Held for a whole pass over the records (a poll, detection, freeing), so
// the array is never replaced or freed under a running poll.
std::timed_mutex g_records_pass_lock;
// Held briefly around every copy into or out of the array.

// NOTE: a poll blocked in a driver call must not hold up the exit for long;
// past this wait the records are left to the system rather than freed under
// the poll.
constexpr std::chrono::milliseconds kFreeWait(1000);

constexpr size_t kNameLookLength = 127;
constexpr int kLimitingPolicyCount = 4;
constexpr int kLimitingPolicyNameSize = 128;
constexpr float kThrottlingDeltaMhz = 2.0f;

bool hasText(const char* text)
{
    return text && text[0] != '\0';
}

void logGpuTemperature(int gpu)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    float core = 0.0f;
    if (!f.getGPUTemperatures(gpu, &core, nullptr, nullptr, nullptr))
        core = 0.0f;
    writeLog("  - GPU temperature: %.3f\xB0"
             "C",
             core);
}

void logTrueClocks(int gpu)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    float core = 0.0f;
    float memory = 0.0f;
    if (f.getGPUClocks(gpu, 0, &core, &memory)) {
        writeLog("  - True clocks - GPU clock: %dMHz - Memory clock: %dMHz - Shader clock: %dMHz - "
                 "GPU voltage: %.3fV",
                 whole_reading(core), whole_reading(memory), 0, 0.0);
    } else {
        core = 0.0f;
    }
    if (core == 0.0f)
        writeLog("WARNING: true GPU core and memory clocks for GPU %d are not available on this "
                 "platform. Only Pstate clocks will be displayed.",
                 gpu);
}

void detectBoost(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    record->boost_gpu = false;
    float base = 0.0f;
    float boost = 0.0f;
    float unused = 0.0f;
    float min_percent = 0.0f, min2 = 0.0f, max_percent = 0.0f, max2 = 0.0f, default_percent = 0.0f,
          default2 = 0.0f;
    if (!f.getGPUClocks(gpu, 1, &base, &unused))
        base = 0.0f;
    if (!f.getGPUClocks(gpu, 2, &boost, &unused))
        boost = 0.0f;
    if (!f.getGPUPowerPolicies(gpu, &min_percent, &min2, &max_percent, &max2, &default_percent,
                               &default2))
        max_percent = 0.0f;
    if (max_percent > 0.0f && base > 0.0f && boost > 0.0f) {
        record->base_clock = base;
        record->boost_clock = boost;
        record->boost_gpu = true;
        writeLog("  - GTX 600 series - GPU base clock: %dMHz - GPU boost clock: %dMHz",
                 whole_reading(base), whole_reading(boost));
    }
}

void logPStates(int gpu)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    const int count = f.getGPUNumPStates(gpu);
    for (int j = 0; j < count; ++j) {
        int id = 0;
        float core = 0.0f, memory = 0.0f, shader = 0.0f, volts = 0.0f;
        if (f.getGPUPState(gpu, j, &id, &core, &memory, &shader, &volts))
            writeLog("  - PState %d - GPU clock: %dMHz - Memory clock: %dMHz - Shader clock: %dMHz - "
                     "GPU voltage: %.3fV",
                     id, whole_reading(core), whole_reading(memory), whole_reading(shader), volts);
    }
}

void logFanSpeed(int gpu)
{
    float percent = 0.0f;
    float rpm = 0.0f;
    if (!g_gpu_sensor_facade.getGPUFanSpeed(gpu, &percent, &rpm))
        return;
    writeLog("  - Fan speed: %d%%", whole_reading(percent));
    if (rpm != 0.0f)
        writeLog("  - Fan speed: %d RPM", whole_reading(rpm));
}

void describeGpu(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    const char* name = f.getGPUName(gpu);
    writeLog("- GPU %d:  %s", gpu + 1, name ? name : "");
    writeLog("  - Bus ID: %d", f.getGPUBusId(gpu));
    writeLog("  - Cores: %d", f.getGPUNumCores(gpu));
    writeLog("  - Partitions: %d", f.getGPUNumPartitions(gpu));
    writeLog("  - Shader Pipes: %d", f.getGPUNumShaderPipes(gpu));
    writeLog("  - Memory size: %dMB", f.getGPUMemorySize(gpu));
    const char* memory_type = f.getGPUMemoryType(gpu);
    if (hasText(memory_type))
        writeLog("  - Memory type: %s", memory_type);
    const char* bios = f.getGPUBiosString(gpu);
    if (hasText(bios))
        writeLog("  - Bios: %s", bios);
    logGpuTemperature(gpu);
    const char* driver = f.getGPUDriverVersion(gpu);
    if (hasText(driver))
        writeLog("  - Graphics driver: %s", driver);
    logTrueClocks(gpu);
    detectBoost(gpu, record);
    logPStates(gpu);
    logFanSpeed(gpu);
}

// Replaces the record array; the caller holds the pass lock.
void replaceRecords(GpuSensorRecord* records, unsigned count)
{
    delete[] g_app.gpu_records;
    g_app.gpu_records = records;
    g_app.gpu_count = count;
}

void readLimitingPolicies(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    int* const flags[kLimitingPolicyCount] = {&record->limit_power, &record->limit_temperature,
                                              &record->limit_voltage, &record->limit_overvoltage};
    f.updateGPULimitingPolicies(gpu);
    for (int j = 0; j < kLimitingPolicyCount; ++j) {
        int active = -1;
        char name[kLimitingPolicyNameSize] = {};
        if (!f.getGPULimitingPolicy(gpu, j, &active, name))
            active = -1;
        *flags[j] = active;
    }
}

void readCommonSensors(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    float core = 0.0f, board = 0.0f;
    if (!f.getGPUTemperatures(gpu, &core, &board, nullptr, nullptr))
        core = board = 0.0f;
    record->gpu_temperature = core;
    record->pcb_temperature = board;

    float load = 0.0f, frame_buffer = 0.0f;
    if (f.getGPUUsage(gpu, &load, &frame_buffer))
        record->gpu_load = load;

    float percent = 0.0f, rpm = 0.0f;
    if (!f.getGPUFanSpeed(gpu, &percent, &rpm))
        percent = rpm = 0.0f;
    record->fan_speed_percent = percent;
    record->fan_speed_rpm = rpm;
}

void readNvidiaSensors(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    float core = 0.0f, memory = 0.0f;
    if (f.getGPUClocks(gpu, 0, &core, &memory)) {
        record->true_core_clock = core;
        record->true_memory_clock = memory;
        record->true_shader_clock = 0.0f;
    }
    float volts = 0.0f;
    if (f.getGPUVoltage(gpu, &volts) && volts > 0.0f)
        record->true_voltage = volts;

    if (record->boost_gpu) {
        float base = 0.0f, boost = 0.0f, unused = 0.0f;
        if (!f.getGPUClocks(gpu, 1, &base, &unused))
            base = 0.0f;
        if (!f.getGPUClocks(gpu, 2, &boost, &unused))
            boost = 0.0f;
        record->base_clock = base;
        record->boost_clock = boost;
        float percent_tdp = 0.0f, milliwatts = 0.0f;
        if (!f.getGPUPowerUsage(gpu, &percent_tdp, &milliwatts))
            percent_tdp = 0.0f;
        record->power_percent_tdp = percent_tdp;
        float target = 0.0f;
        if (!f.getGPUPowerLimit(gpu, &target, &milliwatts))
            target = 0.0f;
        record->power_target = target;
        return;
    }
    int id = 0;
    float pcore = 0.0f, pmemory = 0.0f, pshader = 0.0f, pvolts = 0.0f;
    if (f.getGPUCurrentPState(gpu, &id, &pcore, &pmemory, &pshader, &pvolts)) {
        record->pstate = id;
        record->pstate_core_clock = pcore;
        record->pstate_shader_clock = pshader;
        record->pstate_memory_clock = pmemory;
        record->pstate_voltage = pvolts;
    }
    record->throttling_delta = std::fabs(record->pstate_core_clock - record->true_core_clock);
}

void readAmdSensors(int gpu, GpuSensorRecord* record)
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    float max_core = 0.0f, max_memory = 0.0f, max_volts = 0.0f;
    const int count = f.getGPUNumPStates(gpu);
    for (int j = 0; j < count; ++j) {
        int id = 0;
        float core = 0.0f, memory = 0.0f, shader = 0.0f, volts = 0.0f;
        if (!f.getGPUPState(gpu, j, &id, &core, &memory, &shader, &volts))
            continue;
        if (core > max_core)
            max_core = core;
        if (memory > max_memory)
            max_memory = memory;
        if (volts > max_volts)
            max_volts = volts;
    }
    record->pstate_core_clock = max_core;
    record->pstate_memory_clock = max_memory;
    record->pstate_voltage = max_volts;
    record->pstate_shader_clock = 0.0f;
}

void pollGpu(int gpu, GpuSensorRecord* record)
{
    readLimitingPolicies(gpu, record);
    readCommonSensors(gpu, record);
    int vendor = -1, device = -1, sub_vendor = -1, sub_device = -1;
    if (!g_gpu_sensor_facade.getGPUPCIIds(gpu, &vendor, &device, &sub_vendor, &sub_device))
        return;
    if (vendor == kNvidiaPciVendorId)
        readNvidiaSensors(gpu, record);
    else if (vendor == kAmdPciVendorId)
        readAmdSensors(gpu, record);
}

// NOTE: the render thread applies both requests between two frames, so this
// thread never touches a scene that may be going away.
void reduceLiveSceneLoad()
{
    requestLoadReduction();
    requestScannerReferenceReset();
}

} // namespace

void initGpuSensorRecord(GpuSensorRecord* record)
{
    memset(record, 0, sizeof(*record));
    record->vendor_id = record->device_id = -1;
    record->subsys_vendor_id = record->subsys_device_id = -1;
    record->limit_power = record->limit_temperature = -1;
    record->limit_voltage = record->limit_overvoltage = -1;
}

bool detectGpus()
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    writeLog("Detecting GPUs...");
    int found = f.getNumGPUs();
    if (found < 0)
        found = 0;
    writeLog("Found %d GPUs.", found);

    std::lock_guard<std::timed_mutex> pass(g_records_pass_lock);
    replaceRecords(nullptr, 0);
    g_app.gpu_count = static_cast<unsigned>(found);
    if (found == 0)
        return false;

    f.sortGPUsByBusId();
    GpuSensorRecord* records = new GpuSensorRecord[found];
    for (int i = 0; i < found; ++i) {
        initGpuSensorRecord(&records[i]);
        describeGpu(i, &records[i]);
    }
    replaceRecords(records, static_cast<unsigned>(found));
    return fillGpuStaticInfo();
}

bool fillGpuStaticInfo()
{
    const GpuSensorFacade& f = g_gpu_sensor_facade;
    if (!g_app.gpu_records || g_app.gpu_count == 0)
        return false;
    for (unsigned i = 0; i < g_app.gpu_count; ++i) {
        GpuSensorRecord& record = g_app.gpu_records[i];
        const int gpu = static_cast<int>(i);
        const char* name = f.getGPUName(gpu);
        if (name) {
            snprintf(record.name, sizeof(record.name), "%s", name);
            record.name_length = static_cast<int>(strlen(record.name));
        }
        int vendor = -1, device = -1, sub_vendor = -1, sub_device = -1;
        if (f.getGPUPCIIds(gpu, &vendor, &device, &sub_vendor, &sub_device)) {
            record.vendor_id = vendor;
            record.device_id = device;
            record.subsys_vendor_id = sub_vendor;
            record.subsys_device_id = sub_device;
        }
    }
    const char* main_name = f.getMainGPUName();
    if (!main_name)
        main_name = "";
    if (f.isDisplayAdapterDetected() && f.getPrimarySubVendorId() == BRAND_PCI_VENDOR_ID)
        formatBrandedGpuName(main_name, g_app.osi_renderer_name, sizeof(g_app.osi_renderer_name));
    else
        snprintf(g_app.osi_renderer_name, sizeof(g_app.osi_renderer_name), "%.*s",
                 static_cast<int>(kNameLookLength), main_name);
    return true;
}

bool pollGpuSensors()
{
    std::lock_guard<std::timed_mutex> pass(g_records_pass_lock);
    const unsigned count = g_app.gpu_records ? g_app.gpu_count : 0;
    if (count == 0)
        return false;
    // NOTE: only this thread writes sensor fields; readers may see a record
    // with fields of two successive polls.
    for (unsigned i = 0; i < count; ++i)
        pollGpu(static_cast<int>(i), &g_app.gpu_records[i]);
    return true;
}

bool checkGpuLoadLimiter()
{
    if (!g_app.gpu_load_limiter)
        return false;
    GpuSensorRecord gpu0;
    if (!copyGpuRecord(0, &gpu0))
        return false;
    g_app.render_scene_enabled = true;
    if (gpu0.boost_gpu) {
        const int draw = whole_reading(gpu0.power_percent_tdp);
        const int target = whole_reading(gpu0.power_target);
        if (draw > target) {
            writeLog("GPU 0 power draw (%d%%) >  power target (%d%%) - Adjusting rendering load in "
                     "progress...",
                     draw, target);
            reduceLiveSceneLoad();
        }
    } else if (gpu0.throttling_delta > kThrottlingDeltaMhz) {
        writeLog("GPU 0 throttling detected: -%dMHz", whole_reading(gpu0.throttling_delta));
        writeLog("Adjusting rendering load in progress...");
        reduceLiveSceneLoad();
    }
    return true;
}

bool freeGpuRecords()
{
    std::unique_lock<std::timed_mutex> pass(g_records_pass_lock, std::defer_lock);
    if (!pass.try_lock_for(kFreeWait)) {
        writeLog("The GPU monitoring thread is still polling: GPU records left in place.");
        return true;
    }
    replaceRecords(nullptr, 0);
    return true;
}

bool copyGpuRecord(unsigned index, GpuSensorRecord* out)
{
    if (!g_app.gpu_records || index >= g_app.gpu_count)
        return false;
    *out = g_app.gpu_records[index];
    return true;
}

int firstGpuAtOrAboveTemperature(float threshold)
{
    if (!g_app.gpu_records)
        return -1;
    for (unsigned i = 0; i < g_app.gpu_count; ++i) {
        if (g_app.gpu_records[i].gpu_temperature >= threshold)
            return static_cast<int>(i);
    }
    return -1;
}

void formatBrandedGpuName(const char* name, char* out, size_t size)
{
    char looked_at[kNameLookLength + 1];
    snprintf(looked_at, sizeof(looked_at), "%s", name ? name : "");
    const char* nvidia = strstr(looked_at, "NVIDIA");
    snprintf(out, size, "KOVA %s", nvidia ? nvidia + strlen("NVIDIA") : looked_at);
}
