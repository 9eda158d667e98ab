// cAppState: every setting and all shared run state of the stress-test
// program, in the one instance g_app. The constructor holds every default.
//
// NOTE: no lock guards g_app. The UI thread changes settings while the render,
// monitoring and CPU burner threads read them; flags are single bytes and
// numbers single 32-bit values, so a reader sees the old or the new value.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

struct GpuSensorRecord;
class cTexture;

// One skinned button of the main dialog.
struct ButtonSkin {
    HBITMAP bitmap;   // the button's picture
    HWND control;     // the button's window
    int x;            // offset from the dialog's top-left corner, screen pixels
    int y;
};

constexpr int kButtonSkinCount = 9;
constexpr int kPathTextSize = 1024;   // the two image paths and the screenshot folder
constexpr int kShortTextSize = 128;

class cAppState {
public:
    cAppState();
    ~cAppState();
    cAppState(const cAppState&) = delete;
    cAppState& operator=(const cAppState&) = delete;

    HINSTANCE hinstance;
    HWND main_dialog;
    HWND test_window;
    HBITMAP skin_bitmap;
    ButtonSkin button_skins[kButtonSkinCount];
    bool display_score_in_msgbox;
    int width;                            // pixels
    int height;                           // pixels
    bool stop_requested;
    bool render_thread_done;
    HANDLE render_thread;
    int frames_this_second;
    int fps;
    // NOTE: 64-bit, so a microsecond count does not wrap after 4,295 s. Only
    // the render thread writes them while a test runs.
    uint64_t second_time;                 // timer units
    uint64_t last_time;                   // timer units
    uint64_t elapsed_time;                // timer units (ms, or us with microsecond_timer)
    float scanner_polling_interval;       // ms
    bool enable_alarm;
    bool scanner_enabled;
    bool gpu_temp_protection;
    bool post_processing;
    bool fxaa;
    bool fur_test_dyn_bkg;
    bool fullscreen;
    bool display_mode_changed;
    int max_scan_time;                    // s, 0: none
    GpuSensorRecord* gpu_records;
    unsigned int gpu_count;
    bool drivers_detected;
    bool benchmark_measuring;
    float benchmark_warmup_sec;           // s
    bool benchmark_mode;
    bool restart_counters;
    int benchmark_duration_ms;            // ms
    int default_benchmark_duration_ms;    // ms
    int benchmark_frames;
    double seconds_per_tick;              // s per timer unit
    bool microsecond_timer;
    bool test_running;
    bool vsync_disabled;
    cTexture** fur_layer_textures;
    int fur_layer_texture_count;
    int fur_layer_texture_size;           // pixels
    int fur_hair_count;
    float fur_length;
    int fur_shell_count;
    int gpu_load_limiter_delay_us;        // us
    float max_gpu_load;                   // percent
    bool gpu_load_limiter;
    bool gpu_load_limiter_available;
    int gpu_sensors_sampling_interval_ms; // ms
    bool display_gpu_load_limiter_delay;
    bool display_true_clock_speeds;
    bool render_scene_enabled;
    bool auto_start_scan;
    bool info_only;
    int selected_gpu;
    int test_kind;                        // 1 fur, 2 tessellation, 3 tessellated fur
    bool dc_fc;
    float gpu_temp_threshold;             // degrees C
    int hardware_polling_interval;        // ms
    bool monitor_stop_requested;
    HANDLE monitor_thread;
    int tone_down_delay_ms;               // ms
    bool enable_osi;
    char osi_renderer_name[kShortTextSize];
    char elapsed_time_text[kShortTextSize];
    float osi_color_red;                  // 0..1
    float osi_color_green;                // 0..1
    float osi_color_blue;                 // 0..1
    float osi_color_alpha;
    bool toon;
    bool heavy_power_draw;
    bool preserve_img_aspect_ratio;
    HWND settings_dialog;
    bool custom_bkg_img_changed;
    char custom_bkg_img[kPathTextSize];
    bool custom_fur_diffuse_map_changed;
    char custom_fur_diffuse_map[kPathTextSize];
    // NOTE: the burner's threads read these three while the UI thread
    // writes them, hence atomic.
    std::atomic<HWND> cpu_burner_dialog;
    int cpu_burner_thread_count;
    HANDLE cpu_burner_thread;
    std::atomic<bool> cpu_burner_running;
    std::atomic<bool> cpu_burner_progress_running;
    bool enable_stress_test_max_artifacts;
    int stress_test_max_artifacts_value;
    bool enable_stress_test_max_duration;
    int stress_test_max_duration_value_sec; // s
    HWND alarm_window;
    bool alarm_playing;
    bool temperature_alert;
    bool artifacts_alert;
    char msaa_mode[kShortTextSize];
    int dlgbox_pos_x;                     // screen pixels; both negative: template position
    int dlgbox_pos_y;
    bool threaded_artifact_scanning;
    bool quick_artifact_scanning;
    std::string score_text;
    std::string score_fps_text;
    std::string screenshot_file;
    std::string screenshots_folder;
    bool screenshot_requested;
    // The options file read at start gave no setting, or held characters
    // the settings cannot: it is kept aside before the settings replace it.
    bool keep_options_file;
};

extern cAppState g_app;
