// One GPU's sensor record of the stress-test program: the record type of
// g_app.gpu_records. Temperatures in degrees C, clocks in MHz, voltages in
// volts, loads and power in percent. sensors/gpu_sensor_records.h fills and
// reads the records.
#pragma once

struct GpuSensorRecord {
    char name[256];                 // GPU name, at most 255 characters
    int name_length;                // length of name
    int vendor_id;                  // PCI ids, -1 when unknown
    int device_id;
    int subsys_vendor_id;
    int subsys_device_id;
    float gpu_temperature;          // degrees C
    float pcb_temperature;          // degrees C
    float fan_speed_percent;        // percent
    float fan_speed_rpm;            // revolutions per minute
    int pstate;                     // current performance state
    float pstate_core_clock;        // MHz
    float pstate_shader_clock;      // MHz
    float pstate_memory_clock;      // MHz
    float pstate_voltage;           // volts
    float true_core_clock;          // MHz, measured
    float true_shader_clock;        // MHz, measured (always 0)
    float true_memory_clock;        // MHz, measured
    float true_voltage;             // volts, measured
    float throttling_delta;         // MHz, |P-state core clock - measured core clock|
    float gpu_load;                 // percent
    int limit_power;                // limiting-policy flags, -1 until known
    int limit_temperature;
    int limit_voltage;
    int limit_overvoltage;
    bool boost_gpu;                 // has base and boost clocks and a power target
    float base_clock;               // MHz
    float boost_clock;              // MHz
    float power_percent_tdp;        // percent of TDP
    float power_target;             // percent
};
