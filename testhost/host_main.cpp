// host.exe: loads one host plug-in by file name, drives its life cycle,
// shows frames in a window and prints the host log.
//   host.exe [--frames N] [--size WxH] plugin.dll
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_scene.h"
#include "plugin_drive.h"
#include "plugin_host.h"
#include "vexa3d/vexa3d.h"

namespace {

struct Options {
  const char* plugin = nullptr;
  long frames = -1;  // -1: until the window is closed
  int width = 640;
  int height = 480;
};

void print_line(void*, vexa3d::LOG_LEVEL level, const char* line) {
  std::printf("[%s] %s\n", vexa3d::LogMgr::level_name(level), line);
  std::fflush(stdout);
}

bool parse_options(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      char* end = nullptr;
      options->frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || options->frames < 0 || options->frames > 100000000) return false;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options->width, &options->height) != 2 ||
          options->width < 16 || options->height < 16 || options->width > 8192 ||
          options->height > 8192) {
        return false;
      }
    } else if (argv[i][0] == '-' || options->plugin != nullptr) {
      return false;
    } else {
      options->plugin = argv[i];
    }
  }
  return options->plugin != nullptr;
}

int run(const Options& options) {
  vexa3d::RenderWindowParams params;
  params.width = options.width;
  params.height = options.height;
  params.title = "vexa3d test host";
  vexa3d::RenderWindow window;
  if (!window.create(params)) {
    std::fprintf(stderr, "host: no OpenGL window: %s\n", window.get_error());
    return 1;
  }
  vexa3d::Renderer renderer;
  if (!renderer.init(&window)) return 1;
  vexa3d::LogMgr::get()->tracef("host: OpenGL %s, %s", renderer.get_gl_version_string(),
                                renderer.get_gl_renderer());
  kova_host::HostScene scene;
  if (!scene.create(&renderer, &window)) {
    std::fprintf(stderr, "host: cannot build the host scene\n");
    return 1;
  }
  kova_host::PluginHost host;
  if (!host.load(options.plugin) || !host.initialize() || !host.start()) {
    scene.destroy();
    return 1;
  }
  vexa3d::Plugin* plugin = host.get_plugin();
  int major = 0, minor = 0, patch = 0;
  plugin->get_version(&major, &minor, &patch);
  char identity[3][256];
  std::snprintf(identity[0], sizeof(identity[0]), "%s (id=%d, type %d) %d.%d.%d",
                plugin->get_name(), plugin->getid(), static_cast<int>(plugin->get_type()), major,
                minor, patch);
  std::snprintf(identity[1], sizeof(identity[1]), "%s", plugin->get_description());
  std::snprintf(identity[2], sizeof(identity[2]), "%s", plugin->get_build_info());
  const char* lines[3] = {identity[0], identity[1], identity[2]};
  vexa3d::LogMgr::get()->tracef("host: plug-in %s - %s - %s", identity[0], identity[1],
                                identity[2]);

  kova_host::PluginDrive drive(plugin, &renderer, &window);
  drive.begin();
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  double last_s = 0.0;
  long frame = 0;
  while ((options.frames < 0 || frame < options.frames) && window.process_messages()) {
    QueryPerformanceCounter(&now);
    const double t = static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
    drive.frame(static_cast<float>(t - last_s), static_cast<int>(frame));
    last_s = t;
    scene.render(static_cast<float>(t), lines, 3);
    drive.draw();
    ++frame;
    if (frame == options.frames) {
      vexa3d::u8 rgba[4] = {0, 0, 0, 0};
      renderer.read_pixels(options.width / 2, options.height / 2, 1, 1, rgba);
      vexa3d::LogMgr::get()->tracef("host: frame %ld centre pixel %u,%u,%u,%u", frame, rgba[0],
                                    rgba[1], rgba[2], rgba[3]);
    }
    renderer.swap_buffers();
  }
  drive.end();
  const bool unloaded = host.unload();
  scene.destroy();
  vexa3d::LogMgr::get()->tracef("host: %ld frame(s) shown", frame);
  return unloaded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: host.exe [--frames N] [--size WxH] plugin.dll\n");
    return 2;
  }
  vexa3d::LogMgr::get()->add_sink(print_line, nullptr);
  const int code = run(options);
  // NOTE: the last line, for tools/winerun: once the last Windows thread has
  // gone, Wine may kill a Unix side slow to exit, and the code is lost.
  vexa3d::LogMgr::get()->tracef("host: exit code %d", code);
  return code;
}
