#include "hw_monitor_shm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hw_monitor_block.h"

namespace {

// Named blocks in this process's memory stand in for the tools' mappings.
std::map<std::string, std::vector<uint8_t>> g_blocks;
int g_opens = 0, g_live_views = 0;

void* fake_open(const char* name) {
  ++g_opens;
  auto it = g_blocks.find(name);
  return it == g_blocks.end() ? nullptr : &it->second;
}
const uint8_t* fake_map(void* mapping, size_t* size) {
  auto* block = static_cast<std::vector<uint8_t>*>(mapping);
  *size = block->size();
  ++g_live_views;
  return block->data();
}
void fake_unmap(const uint8_t*) { --g_live_views; }
void fake_close(void*) {}
const HwMonitorMappingOps kFakeOps = {fake_open, fake_map, fake_unmap, fake_close};

class HwMonitorShmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_blocks.clear();
    g_opens = g_live_views = 0;
  }
  void publish(const char* name, uint32_t signature, uint32_t gpus, const char* variant = "valid") {
    std::vector<uint8_t> image = hw_monitor_block_image(hw_monitor_sample_plan(signature, gpus));
    ASSERT_TRUE(hw_monitor_apply_variant(variant, &image));
    g_blocks[name] = image;
  }
  float value(HwMonitorShm& shm, uint64_t gpu, HwMonitorValue which) {
    float v = -1;
    EXPECT_TRUE(shm.value(gpu, which, &v));
    return v;
  }
};

TEST_F(HwMonitorShmTest, ReadMapsTheToolsBlockByName) {
  publish("KVHMSharedMemory", kKovatuneSignature, 2);
  HwMonitorShm shm(&kFakeOps);
  EXPECT_FALSE(shm.read(kThrustlineSignature));  // Thrustline publishes nothing
  EXPECT_TRUE(shm.read(kKovatuneSignature));
  EXPECT_EQ(2u, shm.gpu_count());
  EXPECT_EQ(61.0f, value(shm, 1, HwMonitorValue_TempCore));
  char name[128];
  EXPECT_TRUE(shm.gpu_name(0, name));
  EXPECT_STREQ("Sim GPU 0", name);
  EXPECT_FALSE(shm.gpu_name(2, name));
  float v;
  EXPECT_FALSE(shm.value(2, HwMonitorValue_TempCore, &v));
  EXPECT_FALSE(shm.value(0, HwMonitorValue_Count, &v));
}

TEST_F(HwMonitorShmTest, UnknownSignatureOpensNothing) {
  HwMonitorShm shm(&kFakeOps);
  EXPECT_FALSE(shm.open(0x1234));
  EXPECT_FALSE(shm.read(0x1234));
  EXPECT_EQ(0, g_opens);
}

TEST_F(HwMonitorShmTest, ClosedBlockIsReopenedOnceThenRecordsAreFreed) {
  publish("QRHMSharedMemory", kThrustlineSignature, 1);
  HwMonitorShm shm(&kFakeOps);
  ASSERT_TRUE(shm.read(kThrustlineSignature));
  const int opens = g_opens;
  hw_monitor_put_u32(&g_blocks["QRHMSharedMemory"], kBlockSignatureWord, 0xDEAD);
  EXPECT_FALSE(shm.read(kThrustlineSignature));
  EXPECT_EQ(opens + 1, g_opens);
  EXPECT_EQ(HwMonitorParse_Closed, shm.last_result());
  EXPECT_EQ(0u, shm.gpu_count());
  // The tool publishes again: the next read picks it up.
  hw_monitor_put_u32(&g_blocks["QRHMSharedMemory"], kBlockSignatureWord, kThrustlineSignature);
  EXPECT_TRUE(shm.read(kThrustlineSignature));
  EXPECT_EQ(1u, shm.gpu_count());
}

TEST_F(HwMonitorShmTest, VanishedToolFreesTheRecords) {
  publish("KVHMSharedMemory", kKovatuneSignature, 1);
  HwMonitorShm shm(&kFakeOps);
  ASSERT_TRUE(shm.read(kKovatuneSignature));
  shm.close();
  g_blocks.clear();
  EXPECT_FALSE(shm.read(kKovatuneSignature));
  EXPECT_EQ(HwMonitorParse_NoBlock, shm.last_result());
  EXPECT_EQ(0u, shm.gpu_count());
}

TEST_F(HwMonitorShmTest, DamagedBlockKeepsTheLastGoodRecords) {
  publish("KVHMSharedMemory", kKovatuneSignature, 2);
  HwMonitorShm shm(&kFakeOps);
  ASSERT_TRUE(shm.read(kKovatuneSignature));
  hw_monitor_put_u32(&g_blocks["KVHMSharedMemory"], kBlockGpuCountWord, 0xFFFFFFFF);
  EXPECT_FALSE(shm.read(kKovatuneSignature));
  EXPECT_EQ(HwMonitorParse_BadLayout, shm.last_result());
  EXPECT_EQ(2u, shm.gpu_count());
  EXPECT_EQ(60.0f, value(shm, 0, HwMonitorValue_TempCore));
}

TEST_F(HwMonitorShmTest, CloseUnmapsAndDestructionLeavesNoView) {
  publish("KVHMSharedMemory", kKovatuneSignature, 1);
  {
    HwMonitorShm shm(&kFakeOps);
    ASSERT_TRUE(shm.open(kKovatuneSignature));
    ASSERT_TRUE(shm.open(kKovatuneSignature));  // a second open replaces the first
    EXPECT_EQ(1, g_live_views);
    EXPECT_TRUE(shm.close());
    EXPECT_EQ(0, g_live_views);
    EXPECT_TRUE(shm.close());
    ASSERT_TRUE(shm.open(kKovatuneSignature));
  }
  EXPECT_EQ(0, g_live_views);
}

// Readers on one thread while another parses: a reader never sees a record
// array that is being replaced, so every name it gets is a whole one.
TEST_F(HwMonitorShmTest, ReadersRacingTheParserSeeWholeRecords) {
  publish("QRHMSharedMemory", kThrustlineSignature, 8);
  HwMonitorShm shm(&kFakeOps);
  ASSERT_TRUE(shm.read(kThrustlineSignature));
  struct Reader {
    HwMonitorShm* shm;
    volatile LONG stop;
    int bad;
    static DWORD WINAPI run(void* p) {
      Reader* r = static_cast<Reader*>(p);
      char name[128];
      while (!InterlockedCompareExchange(&r->stop, 0, 0)) {
        const uint64_t n = r->shm->gpu_count();
        for (uint64_t i = 0; i < n; ++i) {
          if (r->shm->gpu_name(i, name) && std::string(name).rfind("Sim GPU ", 0) != 0) ++r->bad;
        }
      }
      return 0;
    }
  } reader = {&shm, 0, 0};
  HANDLE thread = CreateThread(nullptr, 0, Reader::run, &reader, 0, nullptr);
  ASSERT_TRUE(thread);
  for (int i = 0; i < 2000; ++i) {
    shm.read(kThrustlineSignature);
    if (i % 3 == 0) shm.free_records();
  }
  InterlockedExchange(&reader.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(0, reader.bad);
}

}  // namespace
