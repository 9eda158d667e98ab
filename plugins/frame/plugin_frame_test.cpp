// The plug-in frame as the host meets it: a minimal plug-in library built
// with the frame, loaded by file name and driven through its exports.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "log_capture.h"
#include "plugin_frame.h"
#include "plugin_host.h"
#include "vexa3d/plugin.h"

namespace {

std::string beside_exe(const char* name) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

const std::string kMinimal = beside_exe("kova_minimal_plugin.dll");

std::string lifecycle_line(vexa3d::Plugin* plugin, const char* step) {
  return std::string("plugin Minimal (id=") + std::to_string(plugin->getid()) + ") - " + step +
         "()";
}

}  // namespace

TEST(PluginExports, ExactlyTwoAtOrdinalsOneAndTwo) {
  HMODULE module = LoadLibraryA(kMinimal.c_str());
  ASSERT_NE(module, nullptr) << kMinimal;
  kova_host::ExportSummary summary;
  ASSERT_TRUE(kova_host::summarize_exports(module, &summary));
  EXPECT_EQ(summary.num_functions, 2u);
  EXPECT_EQ(summary.num_names, 2u);
  EXPECT_EQ(summary.ordinal_base, 1u);
  EXPECT_TRUE(summary.create_is_ordinal_1);
  EXPECT_TRUE(summary.destroy_is_ordinal_2);
  FreeLibrary(module);
}

TEST(PluginExports, CreateAndDestroyByOrdinal) {
  LogCapture log;
  HMODULE module = LoadLibraryA(kMinimal.c_str());
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<vexa3d_create_plugin_fn>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
  auto destroy = reinterpret_cast<vexa3d_destroy_plugin_fn>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);

  vexa3d::Plugin* plugin = create();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->get_name(), "Minimal");
  EXPECT_STREQ(plugin->get_description(), "Minimal test plug-in.");
  EXPECT_STREQ(plugin->get_author(), kova_frame::kPluginAuthor);
  EXPECT_EQ(plugin->get_type(), vexa3d::PLUGIN_TYPE_UNKNOWN);
  int major = -1, minor = -1, patch = -1;
  plugin->get_version(&major, &minor, &patch);
  EXPECT_EQ(major * 100 + minor * 10 + patch, 10);  // 0.1.0
  EXPECT_FALSE(plugin->is_initialized());
  EXPECT_FALSE(plugin->is_started());
  EXPECT_GT(plugin->getid(), 0);

  EXPECT_EQ(destroy(plugin), 1);
  EXPECT_EQ(log.count("minimal plug-in destroyed"), 1);  // destructor ran once

  log.clear();
  EXPECT_EQ(destroy(nullptr), 0);
  EXPECT_TRUE(log.entries().empty()) << "a null object is no event to log";
  FreeLibrary(module);
}

TEST(PluginFrame, BuildInformationText) {
  kova_host::PluginHost host;
  ASSERT_TRUE(host.load(kMinimal.c_str()));
  const std::string info = host.get_plugin()->get_build_info();
  EXPECT_TRUE(std::regex_match(
      info, std::regex(R"(BUILD_DATE: \[[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}\] - )"
                       R"(BUILD_TIME: \[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\])")))
      << info;
  EXPECT_LT(info.size(), 128u);
}

TEST(PluginFrame, BuildInformationIsCutToItsBuffer) {
  char buffer[kova_frame::kBuildInfoSize + 8];
  std::memset(buffer, 'x', sizeof(buffer));
  const std::string long_date(200, 'D');
  kova_frame::format_build_info(buffer, long_date.c_str(), "12:00:00");
  EXPECT_EQ(std::strlen(buffer), static_cast<std::size_t>(kova_frame::kBuildInfoSize - 1));
  EXPECT_EQ(buffer[kova_frame::kBuildInfoSize], 'x');  // nothing written past it
  kova_frame::format_build_info(buffer, "Sep 24 2014", "13:05:59");
  EXPECT_STREQ(buffer, "BUILD_DATE: [Sep 24 2014] - BUILD_TIME: [13:05:59]");
}

TEST(PluginFrame, GuardedLifeCycleSequence) {
  kova_host::PluginHost host;
  ASSERT_TRUE(host.load(kMinimal.c_str()));
  vexa3d::Plugin* plugin = host.get_plugin();
  LogCapture log;
  enum Step { Init, Term, Start, Stop };
  const struct {
    Step step;
    bool initialized, started;  // flags afterwards
    std::vector<const char*> lines;
  } cases[] = {
      {Term, false, false, {}},  // never initialized: nothing to do
      {Stop, false, false, {}},
      {Init, true, false, {"initialize"}},
      {Init, true, false, {}},  // a second initialize repeats nothing
      {Start, true, true, {"start"}},
      {Start, true, true, {}},
      {Stop, true, false, {"stop"}},
      {Stop, true, false, {}},
      {Term, false, false, {"terminate"}},
      {Term, false, false, {}},
      {Start, true, true, {"initialize", "start"}},  // start runs initialize first
      {Term, false, false, {"terminate", "stop"}},   // terminate stops first
  };
  int row = 0;
  for (const auto& c : cases) {
    log.clear();
    bool ok = false;
    switch (c.step) {
      case Init: ok = plugin->initialize(); break;
      case Term: ok = plugin->terminate(); break;
      case Start: ok = plugin->start(); break;
      case Stop: ok = plugin->stop(); break;
    }
    EXPECT_TRUE(ok) << "row " << row;
    EXPECT_EQ(plugin->is_initialized(), c.initialized) << "row " << row;
    EXPECT_EQ(plugin->is_started(), c.started) << "row " << row;
    std::vector<std::string> expected;
    for (const char* step : c.lines) expected.push_back(lifecycle_line(plugin, step));
    EXPECT_EQ(log.lines(), expected) << "row " << row;
    for (const auto& entry : log.entries()) EXPECT_EQ(entry.first, vexa3d::LOG_LEVEL_DEBUG);
    ++row;
  }
}

TEST(PluginHost, RefusesCallsOutOfOrder) {
  LogCapture log;
  kova_host::PluginHost host;
  enum Call { Load, Init, Start, Stop, Term, Operate, Unload };
  const struct {
    Call call;
    bool result;
    kova_host::PluginHost::State state;
    const char* refusal;  // expected warning, or null for none
  } cases[] = {
      {Operate, false, kova_host::PluginHost::State_Unloaded, "host: op refused: no plug-in loaded"},
      {Init, false, kova_host::PluginHost::State_Unloaded, "host: initialize() refused: no plug-in loaded"},
      {Unload, false, kova_host::PluginHost::State_Unloaded, "host: unload refused: no plug-in loaded"},
      {Load, true, kova_host::PluginHost::State_Created, nullptr},
      {Operate, false, kova_host::PluginHost::State_Created, "host: op refused: not initialized"},
      {Start, false, kova_host::PluginHost::State_Created, "host: start() refused: not initialized"},
      {Term, false, kova_host::PluginHost::State_Created, "host: terminate() refused: not initialized"},
      {Init, true, kova_host::PluginHost::State_Initialized, nullptr},
      {Init, false, kova_host::PluginHost::State_Initialized, "host: initialize() refused: already initialized"},
      {Operate, true, kova_host::PluginHost::State_Initialized, nullptr},
      {Stop, false, kova_host::PluginHost::State_Initialized, "host: stop() refused: not started"},
      {Start, true, kova_host::PluginHost::State_Started, nullptr},
      {Start, false, kova_host::PluginHost::State_Started, "host: start() refused: already started"},
      {Term, false, kova_host::PluginHost::State_Started, "host: terminate() refused: still started (stop first)"},
      {Load, false, kova_host::PluginHost::State_Started, "host: load refused: a plug-in is already loaded"},
      {Stop, true, kova_host::PluginHost::State_Initialized, nullptr},
      {Term, true, kova_host::PluginHost::State_Created, nullptr},
      {Term, false, kova_host::PluginHost::State_Created, "host: terminate() refused: not initialized"},
      {Unload, true, kova_host::PluginHost::State_Unloaded, nullptr},
  };
  int row = 0;
  for (const auto& c : cases) {
    log.clear();
    bool result = false;
    switch (c.call) {
      case Load: result = host.load(kMinimal.c_str()); break;
      case Init: result = host.initialize(); break;
      case Start: result = host.start(); break;
      case Stop: result = host.stop(); break;
      case Term: result = host.terminate(); break;
      case Operate: result = host.require_operable("op"); break;
      case Unload: result = host.unload(); break;
    }
    EXPECT_EQ(result, c.result) << "row " << row;
    EXPECT_EQ(host.get_state(), c.state) << "row " << row;
    int warnings = 0;
    for (const auto& entry : log.entries()) {
      if (entry.first != vexa3d::LOG_LEVEL_WARNING) continue;
      ++warnings;
      if (c.refusal != nullptr) {
        EXPECT_EQ(entry.second, c.refusal) << "row " << row;
      }
    }
    EXPECT_EQ(warnings, c.refusal != nullptr ? 1 : 0) << "row " << row;
    ++row;
  }
}

TEST(PluginHost, UnloadOfAStartedPluginStopsAndTerminatesFirst) {
  kova_host::PluginHost host;
  ASSERT_TRUE(host.load(kMinimal.c_str()));
  ASSERT_TRUE(host.initialize());
  ASSERT_TRUE(host.start());
  const int id = host.get_plugin()->getid();
  LogCapture log;
  EXPECT_TRUE(host.unload());
  const std::string prefix = "plugin Minimal (id=" + std::to_string(id) + ") - ";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{prefix + "stop()", prefix + "terminate()",
                                                    "minimal plug-in destroyed"}));
}

TEST(PluginHost, NotAPluginLibrary) {
  LogCapture log;
  kova_host::PluginHost host;
  EXPECT_FALSE(host.load(beside_exe("vexa_3d_x64.dll").c_str()));  // no ordinal exports 1 and 2
  EXPECT_EQ(host.get_state(), kova_host::PluginHost::State_Unloaded);
  EXPECT_FALSE(host.load(beside_exe("no_such_plugin.dll").c_str()));
  EXPECT_EQ(log.entries().size(), 2u);
}
