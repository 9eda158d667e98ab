/*
 * Tests of the plug-in's scenes: the fixed-step time accumulator in run_simulation and its refusal
 * of bad times, scene id 0 as a shorthand, release, each scene's CPU dispatcher, simulation
 * scales, and the values a new scene is built with. scene_of reads the PhysX scene behind an id.
 * TimesRow tables pair inputs with the exact error lines expected. sixty_frames_move_the_ball
 * checks that stepping still works after refused or extreme calls.
 */
#include "fake_system.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace physx3_test;

namespace {
class SceneSlots : public StartedPlugin {};

// Null for an id with no scene entry, which lets released scenes be checked.
physx::PxScene* scene_of(vexa3d::PhysX* host, int id) {
  auto* entry = static_cast<physx3::SceneEntry*>(host->get_scene_entry(id));
  return entry ? entry->scene : nullptr;
}
}  // namespace

TEST_F(SceneSlots, AccumulatorTakesOneStepPerCallAtMost) {
  for (int call = 1; call <= 6; ++call)
    EXPECT_EQ(host->run_simulation(scene, 0.005f, 0.01f), call % 2 == 0) << "call " << call;
  float before = plugin->time_accumulator();
  for (int call = 1; call <= 4; ++call) {
    // Each call takes at most one step, so 0.025 − 0.01 = 0.015 is left over per call and keeps
    // piling up.
    EXPECT_TRUE(host->run_simulation(scene, 0.025f, 0.01f));
    EXPECT_NEAR(plugin->time_accumulator(), before + 0.015f * call, 1e-5f);
  }
  EXPECT_GT(host->create_scene(false, 0.2f), 0);
  // The accumulator belongs to the plug-in, not to a scene: creating any scene zeroes it.
  EXPECT_EQ(plugin->time_accumulator(), 0.0f) << "a new scene resets the accumulator";
}

namespace {

// The exact texts the plug-in logs; they are compared in full.
const char kElapsedRefused[] = "[PhysX3] PhysX3::run_simulation(): the elapsed time must be a finite time of 0 or more.";
const char kStepRefused[] = "[PhysX3] PhysX3::run_simulation(): the step must be a finite time above 0.";
const char kGatheredRefused[] =
    "[PhysX3] PhysX3::run_simulation(): the elapsed time would take the gathered time past the float range.";
const float kFrame = 1.0f / 60.0f;

struct TimesRow {
  float elapsed, step;
  // An empty list means the call is accepted. It still returns false in the table below, because
  // 0.004 + 0 stays under the 0.01 step.
  std::vector<std::string> lines;  // error lines, in order; none: the call is taken
};

// The error lines written since line `first`.
std::vector<std::string> error_lines_since(const LogCapture& log, size_t first) {
  std::vector<std::string> lines;
  for (size_t i = first; i < log.lines.size(); ++i) {
    // Each captured line must also be at error level.
    EXPECT_EQ(log.lines[i].level, vexa3d::LOG_LEVEL_ERROR);
    lines.push_back(log.lines[i].text);
  }
  return lines;
}

// Sixty frames of 1/60 s each take a step and move a falling ball down by
// more than a second's free fall from rest.
void sixty_frames_move_the_ball(vexa3d::PhysX* host, int scene, int ball) {
  vexa3d::vec4 before{}, after{};
  ASSERT_TRUE(host->actor_get_position(ball, &before));
  // Each call adds exactly one kFrame, so every call must step.
  for (int frame = 0; frame < 60; ++frame) EXPECT_TRUE(host->run_simulation(scene, kFrame, kFrame)) << frame;
  ASSERT_TRUE(host->actor_get_position(ball, &after));
  // One second of free fall from rest is ½ × 9.81 × 1² ≈ 4.9 m, so 4.5 leaves a margin.
  EXPECT_LT(after.y, before.y - 4.5f) << "the ball falls";
}

}  // namespace

// Each row comes after a frame that left time in the accumulator; a refused
// call leaves it there, and the frames after it step as before.
TEST_F(SceneSlots, RefusedTimesNameTheirArgumentAndTheNextFramesStillStep) {
  const TimesRow rows[] = {
      {-1.0f, 0.01f, {kElapsedRefused}},
      {-0.0001f, 0.01f, {kElapsedRefused}},
      {-INFINITY, 0.01f, {kElapsedRefused}},
      {INFINITY, 0.01f, {kElapsedRefused}},
      {NAN, 0.01f, {kElapsedRefused}},
      {0.01f, 0.0f, {kStepRefused}},
      {0.01f, -0.01f, {kStepRefused}},
      {0.01f, NAN, {kStepRefused}},
      {kFrame, INFINITY, {kStepRefused}},
      {kFrame, -INFINITY, {kStepRefused}},
      {0.0f, INFINITY, {kStepRefused}},
      {-1.0f, -1.0f, {kElapsedRefused, kStepRefused}},
      {NAN, NAN, {kElapsedRefused, kStepRefused}},
      {INFINITY, INFINITY, {kElapsedRefused, kStepRefused}},
      {0.0f, 0.01f, {}},
      {-0.0f, 0.01f, {}},
  };
  const int ball = host->create_sphere(scene, 0.5f, 0, 0, 0, 1000, material);
  ASSERT_GT(ball, 0);
  // 0.004 s is below the step, so this leaves time in the accumulator without stepping.
  EXPECT_FALSE(host->run_simulation(scene, 0.004f, 0.01f));
  for (const TimesRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "elapsed " << row.elapsed << ", step " << row.step);
    const float before = plugin->time_accumulator();
    const size_t first = log.lines.size();
    // Three refused calls per row. The lines repeat three times in order, with the elapsed line
    // before the step line when both are bad.
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(host->run_simulation(scene, row.elapsed, row.step));
    std::vector<std::string> expected;
    for (int call = 0; call < 3; ++call) expected.insert(expected.end(), row.lines.begin(), row.lines.end());
    EXPECT_EQ(error_lines_since(log, first), expected);
    EXPECT_EQ(plugin->time_accumulator(), before) << "the accumulator as it was";
    sixty_frames_move_the_ball(host, scene, ball);
  }
}

// A call whose elapsed time would take the accumulator past the float range
// is refused with its line; the time gathered before it stays, and later
// frames step. Each row starts from an empty accumulator (a new scene).
TEST_F(SceneSlots, AnElapsedTimeThatWouldMakeTheGatheredTimeInfiniteIsRefused) {
  // −0.0 is accepted in the table above because −0.0 ≥ 0 holds; here each row's second call is the
  // one under test.
  const struct {
    float first, second;
  } rows[] = {
      {3e38f, 3e38f},
      {FLT_MAX, FLT_MAX},
      {2e38f, 3e38f},
      {0.0f, FLT_MAX},  // fits: the sum is FLT_MAX
  };
  const int ball = host->create_sphere(scene, 0.5f, 0, 0, 0, 1000, material);
  ASSERT_GT(ball, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.first << " then " << row.second);
    // The new scene only resets the accumulator. Every call still runs the fixture's scene, which
    // holds the ball.
    ASSERT_GT(host->create_scene(false, 0.2f), 0);
    ASSERT_EQ(plugin->time_accumulator(), 0.0f);
    // The first call steps only when it brings at least one frame.
    EXPECT_EQ(host->run_simulation(scene, row.first, kFrame), row.first >= kFrame);
    const float gathered = plugin->time_accumulator();
    // Computed from the actual gathered value: 3e38 + 3e38, FLT_MAX + FLT_MAX and 2e38 + 3e38 all
    // exceed FLT_MAX (about 3.4e38), while 0 + FLT_MAX is exactly FLT_MAX.
    const bool overflows = !std::isfinite(gathered + row.second);
    const size_t first = log.lines.size();
    EXPECT_EQ(host->run_simulation(scene, row.second, kFrame), !overflows);
    if (overflows) {
      EXPECT_EQ(error_lines_since(log, first), std::vector<std::string>{kGatheredRefused});
      EXPECT_EQ(plugin->time_accumulator(), gathered) << "the accumulator as it was";
    } else {
      EXPECT_TRUE(error_lines_since(log, first).empty());
    }
    EXPECT_TRUE(std::isfinite(plugin->time_accumulator()));
    sixty_frames_move_the_ball(host, scene, ball);
  }
}

TEST_F(SceneSlots, FirstSceneIsSceneZeroUntilReleased) {
  physx::PxScene* first = scene_of(host, scene);
  // Id 0 reaches the first scene.
  EXPECT_TRUE(host->set_scene_gravity(0, 0, -1, 0));
  EXPECT_FLOAT_EQ(first->getGravity().y, -1.0f);
  int second = host->create_scene(false, 0.2f);
  ASSERT_GT(second, scene);
  EXPECT_TRUE(host->release_scene(scene));
  EXPECT_EQ(host->get_scene_entry(scene), nullptr);
  // The second scene, created while scene 0 still existed, did not take over id 0 after the
  // release.
  EXPECT_FALSE(host->set_scene_gravity(0, 0, -1, 0)) << "no default scene now";
  EXPECT_FALSE(host->run_simulation(0, 0.01f, 0.01f));
  EXPECT_EQ(host->create_sphere(0, 1, 0, 0, 0, 1, material), -1);
  EXPECT_TRUE(host->set_scene_gravity(second, 0, -2, 0));
  int third = host->create_scene(false, 0.2f);
  // A scene created while no scene 0 exists becomes scene 0.
  EXPECT_TRUE(host->set_scene_gravity(0, 0, -3, 0));
  EXPECT_FLOAT_EQ(scene_of(host, third)->getGravity().y, -3.0f) << "the next scene became scene 0";
  EXPECT_FLOAT_EQ(scene_of(host, second)->getGravity().y, -2.0f);
}

TEST_F(SceneSlots, ReleasingSceneZeroThenAllReleasesEachOnce) {
  int second = host->create_scene(false, 0.2f);
  // Releasing through id 0 also releases the scene behind its own id, so neither id works a second
  // time.
  EXPECT_TRUE(host->release_scene(0));
  EXPECT_FALSE(host->release_scene(0));
  EXPECT_FALSE(host->release_scene(scene));
  EXPECT_NE(host->get_scene_entry(second), nullptr);
  // release_all_scenes also takes the second scene, which a later release then finds gone.
  EXPECT_TRUE(host->release_all_scenes());
  EXPECT_EQ(host->get_scene_entry(second), nullptr);
  EXPECT_FALSE(host->release_scene(second));
}

TEST_F(SceneSlots, EachSceneKeepsItsOwnDispatcher) {
  int second = host->create_scene(false, 0.2f);
  auto* a = static_cast<physx3::SceneEntry*>(host->get_scene_entry(scene));
  auto* b = static_cast<physx3::SceneEntry*>(host->get_scene_entry(second));
  ASSERT_NE(a->dispatcher, nullptr);
  ASSERT_NE(b->dispatcher, nullptr);
  EXPECT_NE(a->dispatcher, b->dispatcher);
  // The dispatcher has 4 workers and is the one the scene itself uses.
  EXPECT_EQ(b->dispatcher->getWorkerCount(), 4u);
  EXPECT_EQ(b->scene->getCpuDispatcher(), b->dispatcher);
  EXPECT_TRUE(host->release_scene(scene));
  // Releasing the first scene leaves the second scene's dispatcher working.
  EXPECT_TRUE(host->run_simulation(second, 0.01f, 0.01f));
}

TEST_F(SceneSlots, ScalesSetAfterStartShapeTheNextScene) {
  EXPECT_FLOAT_EQ(scene_of(host, scene)->getFrictionOffsetThreshold(), 0.04f);
  // The scales apply only to scenes created afterwards: the new scene's threshold doubles from
  // 0.04 to 0.08, while the existing scene keeps 0.04.
  EXPECT_TRUE(host->set_simulation_scales(2.0f, 1000.0f, 10.0f));
  int second = host->create_scene(false, 0.2f);
  EXPECT_FLOAT_EQ(scene_of(host, second)->getFrictionOffsetThreshold(), 0.08f);
  EXPECT_FLOAT_EQ(scene_of(host, second)->getContactCorrelationDistance(), 0.05f);
  EXPECT_FLOAT_EQ(scene_of(host, scene)->getFrictionOffsetThreshold(), 0.04f);
}

TEST_F(SceneSlots, SceneDescriptionValues) {
  physx::PxScene* s = scene_of(host, scene);
  EXPECT_FLOAT_EQ(s->getGravity().y, -9.81f);
  EXPECT_TRUE(s->getFlags() & physx::PxSceneFlag::eENABLE_CCD);
  EXPECT_TRUE(s->getFlags() & physx::PxSceneFlag::eENABLE_ACTIVETRANSFORMS);
  EXPECT_FLOAT_EQ(s->getVisualizationParameter(physx::PxVisualizationParameter::eJOINT_LOCAL_FRAMES), 1.0f);
  EXPECT_FLOAT_EQ(s->getVisualizationParameter(physx::PxVisualizationParameter::eJOINT_LIMITS), 1.0f);
  EXPECT_EQ(s->getGpuDispatcher(), nullptr) << "no CUDA manager, no GPU dispatcher";
  // A bounce threshold of 0 makes creation fail with a logged line and an id of −1.
  EXPECT_EQ(host->create_scene(false, 0.0f), -1) << "a bounce threshold of 0";
  EXPECT_TRUE(log.has("[PhysX3] PhysX3::create_scene() failed."));
}
