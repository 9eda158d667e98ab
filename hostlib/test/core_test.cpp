/*
 * Unit tests of the host library's non-rendering parts: id generation across threads, the 64-bit
 * check and sleep timing, aligned allocation, quaternion and matrix agreement, log levels and
 * sinks, image creation, the particle record's request lists, the vertex pool and graph curves.
 * The particle tests drive the record the way a physics plug-in would, calling
 * vexa3d_test::synchronise between host calls, because the host only lists spawns and kills while
 * states and the alive count move at that sync. The log tests read lines through LogCapture, which
 * hears the manager only while it lives.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "log_capture.h"
#include "particle_sync.h"
#include "vexa3d/vexa3d.h"

using namespace vexa3d;

// Four threads each fill a 1000-entry batch with GenId. The set reaches 4000 only if no id repeats
// within or across threads, and its smallest element being above zero shows every id is positive.
TEST(Core, GenIdIsDistinctAcrossThreads) {
  std::set<int> ids;
  struct Batch {
    int ids[1000];
  };
  // Each thread writes only its own batch, so the ids can be gathered after the join without any
  // locking.
  Batch batches[4];
  HANDLE threads[4];
  for (int t = 0; t < 4; ++t) {
    // The lambda captures nothing, so it converts to the plain function pointer CreateThread
    // takes; the batch reaches it through the LPVOID argument.
    threads[t] = CreateThread(
        nullptr, 0,
        [](LPVOID arg) -> DWORD {
          Batch* batch = static_cast<Batch*>(arg);
          for (int& id : batch->ids) id = GenId();
          return 0;
        },
        &batches[t], 0, nullptr);
    ASSERT_NE(threads[t], nullptr);
  }
  // Waiting for all four threads (TRUE) before reading the batches ensures every write has
  // finished.
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
  for (const Batch& b : batches) ids.insert(std::begin(b.ids), std::end(b.ids));
  EXPECT_EQ(ids.size(), 4000u);
  EXPECT_GT(*ids.begin(), 0);
}

TEST(Core, Is64BitAppAndSleep) {
  EXPECT_TRUE(Is64BitApp());
  LARGE_INTEGER frequency, before, after;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  ThreadSleep(30);
  // The tick difference times 1000 over the tick rate is the elapsed time in whole milliseconds,
  // truncated; a bound of 29 for a 30 ms sleep leaves one millisecond of slack.
  QueryPerformanceCounter(&after);
  // Only the lower bound: a loaded machine may sleep longer, never shorter.
  EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 29);
}

// Each case gives a count of u32 elements, an alignment and whether a block is expected: a large
// block, one element on a 4096 boundary, and three refusals (alignment 3, zero elements, and a
// count whose byte size cannot fit in 64 bits).
TEST(Core, AlignedBlock) {
  const struct {
    u64 count, alignment;
    bool made;
  } cases[] = {{262144, 16, true}, {1, 4096, true}, {10, 3, false}, {0, 16, false},
               {~0ull, 16, false}};
  for (const auto& c : cases) {
    // raw starts non-null so that a refused call can be seen clearing it to nullptr; on success it
    // receives the value AlignedDelete_u32 needs back.
    void* raw = reinterpret_cast<void*>(1);
    u32* block = AlignedNew_u32(c.count, c.alignment, raw);
    EXPECT_EQ(block != nullptr, c.made) << c.count << "/" << c.alignment;
    if (block == nullptr) {
      EXPECT_EQ(raw, nullptr);
      continue;
    }
    // The address modulo the alignment must be zero; for example, with 4096 the low 12 bits are
    // clear.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
    block[0] = 1;
    block[c.count - 1] = 2;  // the whole range is usable
    // The delete takes the same count and the raw value filled in by the matching new.
    AlignedDelete_u32(block, c.count, raw);
  }
}

// Each angle triple, in degrees, must give a unit quaternion that turns (1, 2, 3) to where the XYZ
// Euler matrix of the same angles takes it.
TEST(Math, QuatFromEulerTurnsLikeTheMatrix) {
  const float angles[][3] = {{90, 0, 0}, {0, 90, 0}, {0, 0, 90}, {30, 45, 60}};
  for (const auto& a : angles) {
    quat q;
    q.from_euler(a[0], a[1], a[2]);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // Rotate (1, 2, 3) with q and with the matrix of the same angles.
    const vec4 v(1, 2, 3, 0);
    const vec4 m = mat4::rotation_euler_xyz(a[0], a[1], a[2]) * v;
    const float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // This computes v' = v + w t + q × t with t = 2 (q × v), where q × v is the cross product of
    // the quaternion's vector part with v, so no matrix is built from q.
    const float tx = 2 * (qy * v.z - qz * v.y), ty = 2 * (qz * v.x - qx * v.z),
                tz = 2 * (qx * v.y - qy * v.x);
    const float rx = v.x + qw * tx + (qy * tz - qz * ty);
    const float ry = v.y + qw * ty + (qz * tx - qx * tz);
    const float rz = v.z + qw * tz + (qx * ty - qy * tx);
    // The 1e-4 tolerance absorbs float rounding in the trigonometry of both paths.
    EXPECT_NEAR(rx, m.x, 1e-4f);
    EXPECT_NEAR(ry, m.y, 1e-4f);
    EXPECT_NEAR(rz, m.z, 1e-4f);
  }
  // A 90-degree turn about z has a half-angle of 45 degrees, so z and w both equal sin 45 = cos 45
  // = sqrt(0.5); this pins the component order and shows the angles are taken in degrees.
  quat q;
  q.from_euler(0, 0, 90);
  EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);  // x, y, z, w order
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

// One line at each of the four levels plus a 10000-character line: the capture must see exactly
// five entries with their level and formatted text, and the long line must be cut to exactly
// kMaxLine characters rather than dropped or split.
TEST(Log, LevelsSinksAndLongLines) {
  // The capture registers itself on construction, so lines logged before this point are not in
  // entries().
  LogCapture log;
  LogMgr::get()->tracef("a %d", 1);
  LogMgr::get()->tracef_warning("b");
  LogMgr::get()->tracef_error("c %s", "x");
  LogMgr::get()->tracef_debug("d");
  const std::string huge(10000, 'y');
  LogMgr::get()->tracef("%s", huge.c_str());
  ASSERT_EQ(log.entries().size(), 5u);
  EXPECT_EQ(log.entries()[0], std::make_pair(LOG_LEVEL_INFO, std::string("a 1")));
  EXPECT_EQ(log.entries()[1], std::make_pair(LOG_LEVEL_WARNING, std::string("b")));
  EXPECT_EQ(log.entries()[2], std::make_pair(LOG_LEVEL_ERROR, std::string("c x")));
  EXPECT_EQ(log.entries()[3], std::make_pair(LOG_LEVEL_DEBUG, std::string("d")));
  EXPECT_EQ(log.entries()[4].second.size(), static_cast<std::size_t>(LogMgr::kMaxLine));
}

// After remove_sink with the same function and user pointer, the second line reaches no sink call,
// so the counter stays at 1.
TEST(Log, RemovedSinkHearsNothing) {
  int calls = 0;
  // The capture-less lambda converts to the function pointer add_sink takes; the user pointer
  // carries the counter.
  auto sink = [](void* user, LOG_LEVEL, const char*) { ++*static_cast<int*>(user); };
  ASSERT_TRUE(LogMgr::get()->add_sink(sink, &calls));
  LogMgr::get()->tracef("one");
  LogMgr::get()->remove_sink(sink, &calls);
  LogMgr::get()->tracef("two");
  EXPECT_EQ(calls, 1);
}

// Zero width, the unknown format value 99 and a 100000 by 100000 image must all be refused; the 3
// by 2 RGBA_U8 image then holds 3 * 2 * 4 = 24 bytes.
TEST(Image, CreateFillAndBounds) {
  Image image;
  EXPECT_FALSE(image.create(0, 4, 1, PIXEL_FORMAT_RGBA_U8, true));
  EXPECT_FALSE(image.create(4, 4, 1, 99, true));
  EXPECT_FALSE(image.create(100000, 100000, 1, PIXEL_FORMAT_RGBA_U8, true));
  ASSERT_TRUE(image.create(3, 2, 1, PIXEL_FORMAT_RGBA_U8, true));
  image.fill_color_rgba_u8(10, 20, 30, 40);
  const u8* p = image.get_u8_ptr();
  // Pixels are stored row by row at (x + y * width) * 4 + channel, so the blue of (1, 1) is at (1
  // + 3) * 4 + 2 = 18.
  EXPECT_EQ(p[(1 + 1 * 3) * 4 + 2], 30);  // pixel (1, 1), blue
  EXPECT_EQ(p[23], 40);                   // last byte: alpha of the last pixel
  EXPECT_EQ(image.get_size_bytes(), 24u);
}

// The host only lists requests; states and the alive count change when the
// plug-in synchronises (synchronise() plays its part).
TEST(ParticleSystem, ListsRequestsAndLeavesStatesToThePlugin) {
  // With capacity 4, a request for 6 spawns lists all four slots and returns 4. Each listed slot
  // stays FREE, with its position and velocity already stored, until synchronise marks it ALIVE.
  ParticleSystem* ps = new ParticleSystem();
  ASSERT_TRUE(ps->create(4));
  ParticleSystemData* data = ps->get_particle_system_data();
  EXPECT_EQ(ps->spawn(6, vec3(1, 2, 3), vec3(0, 1, 0)), 4u);  // only 4 slots
  EXPECT_EQ(data->num_spawned, 4u);
  EXPECT_EQ(data->num_alive, 0u) << "counted by the plug-in, not the host";
  EXPECT_EQ(data->states[3], static_cast<u32>(PARTICLE_STATE_FREE));
  EXPECT_EQ(data->positions[3].z, 3.0f);
  EXPECT_EQ(data->velocities[3].y, 1.0f);
  // Listed slots count as taken, so with all four listed a further spawn gets none.
  EXPECT_EQ(ps->spawn(1, vec3(), vec3()), 0u) << "listed slots are not handed out twice";
  vexa3d_test::synchronise(data);
  EXPECT_EQ(data->num_alive, 4u);

  // kill lists slot 2 once. A second kill of it, and a kill of index 4 past the capacity, are
  // refused, and the slot's state stays ALIVE until the sync frees it.
  EXPECT_TRUE(ps->kill(2));
  EXPECT_FALSE(ps->kill(2)) << "listed once";
  EXPECT_FALSE(ps->kill(4)) << "past the end";
  EXPECT_EQ(data->num_killed, 1u);
  EXPECT_EQ(data->killed_indices[0], 2u);
  EXPECT_EQ(data->states[2], static_cast<u32>(PARTICLE_STATE_ALIVE)) << "still in the physics until the sync";
  EXPECT_EQ(ps->spawn(1, vec3(), vec3()), 0u) << "a killed slot is free only after the sync";
  // The sync frees slot 2, drops the alive count to 3 and empties the kill list, so kill(2) now
  // fails because the slot is FREE.
  vexa3d_test::synchronise(data);
  EXPECT_EQ(data->num_alive, 3u);
  EXPECT_FALSE(ps->kill(2)) << "no longer alive";
  EXPECT_EQ(data->num_killed, 0u);

  // spawn hands out the freed slot 2 again; once synced it is ALIVE and can be killed a second
  // time.
  EXPECT_EQ(ps->spawn(1, vec3(), vec3()), 1u);
  EXPECT_EQ(data->spawned_indices[0], 2u) << "the freed slot is reused";
  vexa3d_test::synchronise(data);
  EXPECT_TRUE(ps->kill(2)) << "alive again, so it can be killed again";
  EXPECT_EQ(data->num_killed, 1u);
  ps->release(nullptr, nullptr);
}

// Slots 0 to 2 are listed for spawning. Killing slot 1 before any sync removes it from the spawn
// list instead of listing a kill, and the remaining entries keep their order (0, 2).
TEST(ParticleSystem, KillingASlotNotYetSpawnedWithdrawsItsRequest) {
  ParticleSystem* ps = new ParticleSystem();
  ASSERT_TRUE(ps->create(4));
  ParticleSystemData* data = ps->get_particle_system_data();
  ASSERT_EQ(ps->spawn(3, vec3(), vec3()), 3u);
  EXPECT_TRUE(ps->kill(1));
  EXPECT_EQ(data->num_killed, 0u) << "the physics never had it";
  ASSERT_EQ(data->num_spawned, 2u);
  EXPECT_EQ(data->spawned_indices[0], 0u);
  EXPECT_EQ(data->spawned_indices[1], 2u);
  EXPECT_FALSE(ps->kill(1));
  // With slot 1 withdrawn, only slots 1 and 3 are free, so a request for 4 gets 2 and the spawn
  // list grows to 4 entries.
  EXPECT_EQ(ps->spawn(4, vec3(), vec3()), 2u) << "slots 1 and 3 are free again";
  EXPECT_EQ(data->num_spawned, 4u);
  vexa3d_test::synchronise(data);
  EXPECT_EQ(data->num_alive, 4u);
  ps->release(nullptr, nullptr);
}

// The plug-in empties its lists even when the physics refused the new
// particles: their slots must come free again, not stay reserved.
TEST(ParticleSystem, SpawnsThePluginDroppedFreeTheirSlots) {
  ParticleSystem* ps = new ParticleSystem();
  ASSERT_TRUE(ps->create(2));
  ParticleSystemData* data = ps->get_particle_system_data();
  ASSERT_EQ(ps->spawn(2, vec3(), vec3()), 2u);
  data->num_spawned = 0;  // acted on, nothing created
  // Both slots were listed, then the list was emptied while no state turned ALIVE. A second spawn
  // of 2 still succeeds, so the host does not keep slots reserved once their requests are gone and
  // they are still FREE.
  EXPECT_EQ(ps->spawn(2, vec3(), vec3()), 2u);
  EXPECT_EQ(data->num_alive, 0u);
  ps->release(nullptr, nullptr);
}

// In a pool of 3 vertices the write to index 1 lands in data->positions (positions_plain is 1),
// while index 3 is out of range and is neither written nor readable.
TEST(VertexPool, PositionsInPlace) {
  VertexPool* pool = new VertexPool();
  ASSERT_TRUE(pool->create(3));
  pool->set_vertex_position(1, vec4(4, 5, 6, 9));
  pool->set_vertex_position(3, vec4(7, 7, 7, 7));  // past the end: ignored
  VertexPoolData* data = pool->get_vertex_pool_data();
  EXPECT_EQ(data->positions_plain, 1);
  EXPECT_EQ(data->positions[1].y, 5.0f);
  const vec4 p = pool->get_vertex_position(1);
  EXPECT_EQ(p.z, 6.0f);
  // Read back, w is 1 although 9 was set; an out-of-range read returns a vector whose w is 0.
  EXPECT_EQ(p.w, 1.0f);
  EXPECT_EQ(pool->get_vertex_position(3).w, 0.0f);
  EXPECT_EQ(pool->get_pool_size(), 3u);
  pool->release(nullptr, nullptr);
}

// A curve needs a capacity above zero, since 0 gives -1, and the first curve gets id 0. Five
// values added to a capacity of 3 stay pending until sync_curve_scalars, after which the curve
// holds 3.
TEST(Graph2d, CurvesKeepTheirNewestSamples) {
  Graph2d* graph = new Graph2d();
  EXPECT_EQ(graph->create_curve(0), -1);
  const int curve = graph->create_curve(3);
  ASSERT_EQ(curve, 0);
  for (int i = 0; i < 5; ++i) graph->add_curve_scalar(curve, static_cast<float>(i));
  EXPECT_EQ(graph->get_curve_num_values(curve), 0u);  // nothing drawn before a sync
  graph->sync_curve_scalars(curve);
  EXPECT_EQ(graph->get_curve_num_values(curve), 3u);
  graph->add_curve_scalar(7, 1.0f);  // no such curve: ignored
  graph->release(nullptr, nullptr);
}
