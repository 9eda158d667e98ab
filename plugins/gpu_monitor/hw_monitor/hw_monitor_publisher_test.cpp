// The reader against blocks another process publishes under the tools'
// mapping names, as the overclocking tools do.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hw_monitor_shm.h"

namespace {

std::string exe_dir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// One publisher process; its block stays published until `close_block`.
class Publisher {
 public:
  Publisher(const char* tool, const char* variant, int gpus) {
    const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_count);
    const std::string ready_name = "kova_hwmon_ready_" + tag, quit_name = "kova_hwmon_quit_" + tag;
    m_ready = CreateEventA(nullptr, FALSE, FALSE, ready_name.c_str());
    m_quit = CreateEventA(nullptr, FALSE, FALSE, quit_name.c_str());
    std::string cmd = "\"" + exe_dir() + "hw_monitor_publisher.exe\" " + tool + " " + variant + " " +
                      std::to_string(gpus) + " " + ready_name + " " + quit_name;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    m_started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi);
    m_published = m_started && WaitForSingleObject(m_ready, 30000) == WAIT_OBJECT_0;
  }
  ~Publisher() {
    if (m_started) {
      if (m_published && !m_closed) close_block();
      SetEvent(m_quit);
      WaitForSingleObject(m_pi.hProcess, 30000);
      CloseHandle(m_pi.hProcess);
      CloseHandle(m_pi.hThread);
    }
    CloseHandle(m_ready);
    CloseHandle(m_quit);
  }
  bool published() const { return m_published; }
  // The tool quits: it marks the block closed and waits to be let go.
  bool close_block() {
    SetEvent(m_quit);
    m_closed = true;
    return WaitForSingleObject(m_ready, 30000) == WAIT_OBJECT_0;
  }

 private:
  static int s_count;
  HANDLE m_ready = nullptr, m_quit = nullptr;
  PROCESS_INFORMATION m_pi = {};
  bool m_started = false, m_published = false, m_closed = false;
};
int Publisher::s_count = 0;

TEST(HwMonitorPublisher, BlocksOfBothToolsAreReadFromAnotherProcess) {
  struct Case {
    const char* tool;
    uint32_t signature;
  };
  for (Case c : {Case{"thrustline", kThrustlineSignature}, Case{"kovatune", kKovatuneSignature}}) {
    Publisher publisher(c.tool, "valid", 3);
    ASSERT_TRUE(publisher.published()) << c.tool;
    HwMonitorShm shm(&hw_monitor_win32_mapping_ops());
    ASSERT_TRUE(shm.read(c.signature)) << c.tool << ": " << hw_monitor_parse_result_text(shm.last_result());
    EXPECT_EQ(3u, shm.gpu_count());
    float v = 0;
    EXPECT_TRUE(shm.value(2, HwMonitorValue_ClockCore, &v));
    EXPECT_EQ(1502.0f, v);
    // The tool closes its block: the records stop claiming live values.
    ASSERT_TRUE(publisher.close_block());
    EXPECT_FALSE(shm.read(c.signature));
    EXPECT_EQ(0u, shm.gpu_count());
  }
}

TEST(HwMonitorPublisher, HostileBlocksFailSafely) {
  const char* variants[] = {"header_beyond_view", "gpu_count_max", "entry_table_wraps",
                            "gpu_table_beyond_view", "old_version", "dead", "wrong_signature"};
  for (const char* variant : variants) {
    Publisher publisher("kovatune", variant, 2);
    ASSERT_TRUE(publisher.published()) << variant;
    HwMonitorShm shm(&hw_monitor_win32_mapping_ops());
    EXPECT_FALSE(shm.read(kKovatuneSignature)) << variant;
    EXPECT_EQ(0u, shm.gpu_count()) << variant;
  }
}

TEST(HwMonitorPublisher, MappingIsReadOnly) {
  Publisher publisher("thrustline", "valid", 1);
  ASSERT_TRUE(publisher.published());
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "QRHMSharedMemory");
  ASSERT_TRUE(mapping);
  size_t size = 0;
  const HwMonitorMappingOps& ops = hw_monitor_win32_mapping_ops();
  void* ours = ops.open_mapping("QRHMSharedMemory");
  ASSERT_TRUE(ours);
  const uint8_t* view = ops.map_view(ours, &size);
  ASSERT_TRUE(view);
  EXPECT_GE(size, 32u);
  MEMORY_BASIC_INFORMATION info;
  ASSERT_EQ(sizeof info, VirtualQuery(view, &info, sizeof info));
  EXPECT_EQ(DWORD(PAGE_READONLY), info.Protect);
  ops.unmap_view(view);
  ops.close_mapping(ours);
  CloseHandle(mapping);
}

// A tool may publish its block for the others to read and nothing more:
// opening it for more than reading is refused, and the reader, which asks
// for reading alone, reads it.
TEST(HwMonitorPublisher, ABlockOthersMayOnlyReadIsRead) {
  Publisher publisher("thrustline", "readable_by_others_only", 2);
  ASSERT_TRUE(publisher.published());
  HANDLE full = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "QRHMSharedMemory");
  EXPECT_EQ(nullptr, full) << "the block is open to full access";
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  if (full) CloseHandle(full);
  HwMonitorShm shm(&hw_monitor_win32_mapping_ops());
  ASSERT_TRUE(shm.read(kThrustlineSignature)) << hw_monitor_parse_result_text(shm.last_result());
  EXPECT_EQ(2u, shm.gpu_count());
  float v = 0;
  EXPECT_TRUE(shm.value(1, HwMonitorValue_ClockCore, &v));
  EXPECT_EQ(1501.0f, v);
}

TEST(HwMonitorPublisher, NoToolRunningFailsToOpen) {
  HwMonitorShm shm(&hw_monitor_win32_mapping_ops());
  EXPECT_FALSE(shm.open(kThrustlineSignature));
  EXPECT_FALSE(shm.read(kKovatuneSignature));
}

}  // namespace
