// The scanner's counting without a GPU: frames are fed through the platform
// seam in place of the back-buffer read-back.
#include "glframework/artifact_scanner.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "glframework/render_target.h"
#include "glframework/test_support.h"
#include "glframework/texture.h"

namespace {

using Frame = std::vector<std::uint8_t>;

struct ByteChange {
  int pixel;
  int byte;
};

Frame patternFrame(int pixels) {
  Frame frame(3 * pixels);
  // Byte i holds (i * 13 + 5) mod 256: byte 0 is 5 and byte 1 is 18. Neighbouring bytes never
  // match, so a swapped channel would show up.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return frame;
}

// frame is taken by value, so base stays untouched. Each flip toggles bit 6 (0x40), so the byte
// always differs. Listing the same byte twice would cancel out.
Frame changed(Frame frame, const std::vector<ByteChange>& changes) {
  for (const ByteChange& c : changes) frame[3 * c.pixel + c.byte] ^= 0x40;
  return frame;
}

// Frames handed out one per read-back; once used up, the image keeps the
// last one (and is not rewritten, which keeps large scans cheap).
std::vector<Frame> g_frames;
size_t g_next_frame = 0;
std::function<void()> g_during_read;
// The index is the start count modulo 2. So 1 refuses the first worker, 2 the second, and 3 both.
unsigned g_refused_starts = 0;  // bit i: refuse the i-th thread start of a scan
unsigned g_thread_starts = 0;

bool g_read_fails = false;

// Returns without copying once the frames are used up, so the image keeps the last one.
// g_during_read runs after the copy, inside the scan's lock.
bool readScriptedFrame(cTexture* image) {
  if (g_read_fails) return false;
  if (g_next_frame < g_frames.size()) {
    const Frame& frame = g_frames[g_next_frame++];
    std::copy(frame.begin(), frame.end(), image->getRGBData());
  }
  if (g_during_read) g_during_read();
  return true;
}

// The colour texture already holds its frame; nothing to read.
bool readRenderTargetInPlace(cRenderTarget*) { return true; }

// A duplicate of every started worker's handle, to see it end after the
// scanner closed its own.
std::vector<HANDLE> g_started_threads;

HANDLE startUnlessRefused(LPTHREAD_START_ROUTINE proc, void* param) {
  const unsigned index = g_thread_starts++ % 2;
  if (g_refused_starts & (1u << index)) return nullptr;
  HANDLE thread = kWin32WorkerThreads.start(proc, param);
  HANDLE copy = nullptr;
  if (thread) {
    // The scanner may close its own handle. This duplicate lets runningStartedThreads still see
    // when the thread has ended.
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    g_started_threads.push_back(copy);
  }
  return thread;
}

int runningStartedThreads() {
  int running = 0;
  for (HANDLE thread : g_started_threads) {
    // A zero timeout only polls. A thread that has ended is signalled.
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) ++running;
  }
  return running;
}

void forgetStartedThreads() {
  for (HANDLE thread : g_started_threads) CloseHandle(thread);
  g_started_threads.clear();
}

const WorkerThreadApi kRefusingThreads = {startUnlessRefused, kWin32WorkerThreads.wait,
                                          kWin32WorkerThreads.close};

class ArtifactScannerTest : public ::testing::Test {
 protected:
  // 5 x 3: an odd width and an odd row count, 15 pixels.
  static constexpr int kWidth = 5;
  static constexpr int kHeight = 3;
  static constexpr int kPixels = kWidth * kHeight;

  void SetUp() override {
    // The scripted read-backs, plus thread starts that may be refused, go through the same seam
    // the GL table fills in the product.
    g_artifact_scan_platform = {readScriptedFrame, readRenderTargetInPlace, &kRefusingThreads};
    g_frames.clear();
    g_next_frame = 0;
    g_during_read = nullptr;
    g_read_fails = false;
    g_refused_starts = 0;
    g_thread_starts = 0;
    ASSERT_TRUE(scanner.init(2, kWidth, kHeight));
  }

  void TearDown() override {
    scanner.destroy();
    // Checks through the duplicated handles that destroy really ended the workers.
    EXPECT_EQ(runningStartedThreads(), 0) << "destroy leaves no compare worker running";
    forgetStartedThreads();
    // Restores the GL table for tests that read real frames.
    g_artifact_scan_platform = kArtifactScanGlPlatform;
  }

  void feed(std::vector<Frame> frames) {
    g_frames = std::move(frames);
    g_next_frame = 0;
  }

  void expectCounts(int current, int max, long long total) {
    EXPECT_EQ(scanner.getCurrentCount(), current);
    EXPECT_EQ(scanner.getMaxCount(), max);
    EXPECT_EQ(scanner.getTotalCount(), total);
  }

  cArtifactScanner scanner;
  const Frame base = patternFrame(kPixels);
};

struct ModeCase {
  const char* what;
  std::vector<ByteChange> changes;
  bool threaded, quick;
  int expected;
};

// Worked numbers. "threaded, odd rows" changes pixels 6, 7 and 14: pixel 6 lies in the first half
// (0 to 6) and 7 and 14 in the second, so the count is 3. "threaded ignores quick" counts odd
// pixels 1 and 3, which quick skipped, so 2.
TEST_F(ArtifactScannerTest, CountsEveryModeExactly) {
  const std::vector<ModeCase> cases = {
      {"identical frame, full", {}, false, false, 0},
      {"identical frame, quick", {}, false, true, 0},
      {"identical frame, threaded", {}, true, false, 0},
      {"one pixel, third byte only", {{7, 2}}, false, false, 1},
      {"one pixel, all three bytes", {{7, 0}, {7, 1}, {7, 2}}, false, false, 1},
      {"quick, only odd pixels differ", {{1, 0}, {3, 2}, {13, 1}}, false, true, 0},
      // Linear sampling with an odd width: row 1 (pixels 5-9) is sampled in
      // columns 1 and 3, not in column 0.
      {"quick, sampled columns alternate by row", {{0, 0}, {5, 1}, {6, 2}, {9, 0}, {14, 2}},
       false, true, 3},
      {"threaded, odd rows, both sides of the half", {{6, 1}, {7, 0}, {14, 2}}, true, false, 3},
      {"threaded ignores quick", {{1, 0}, {3, 2}}, true, true, 2},
  };
  for (const ModeCase& c : cases) {
    // Every full-mode case also gives its count in threaded mode.
    std::vector<bool> modes = {c.threaded};
    // Full-mode cases run again threaded, so the halves must add up to the same count.
    if (!c.threaded && !c.quick) modes.push_back(true);
    for (bool threaded : modes) {
      SCOPED_TRACE(testing::Message() << c.what << (threaded ? ", scanned threaded" : ""));
      // Clears the reference, so each case starts from its own base frame.
      scanner.resetCounters();
      feed({base, changed(base, c.changes)});
      ASSERT_TRUE(scanner.scan(threaded, c.quick));
      EXPECT_EQ(scanner.getCurrentCount(), 0) << "the first scan only takes the reference";
      ASSERT_TRUE(scanner.scan(threaded, c.quick));
      EXPECT_EQ(scanner.getCurrentCount(), c.expected);
    }
  }
  // Counted across every threaded scan in all cases: only the first threaded scan started workers.
  EXPECT_EQ(g_thread_starts, 2u) << "one pair of workers serves every threaded scan";
}

TEST_F(ArtifactScannerTest, CountsFollowScansAndResets) {
  // Five changed pixels, then three, give current 5, 3 and a total of 8. After resetReference,
  // "three" is the reference and base differs from it in pixels 1, 7 and 8, so the total becomes
  // 11.
  const Frame five = changed(base, {{0, 0}, {2, 1}, {4, 2}, {10, 0}, {14, 1}});
  const Frame three = changed(base, {{1, 0}, {7, 2}, {8, 1}});
  feed({base, five, three, three, base});

  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(0, 0, 0);
  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(5, 5, 5);
  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(3, 5, 8);

  scanner.resetReference();
  expectCounts(0, 5, 8);
  ASSERT_TRUE(scanner.scan(false, false));  // "three" becomes the reference
  expectCounts(0, 5, 8);
  ASSERT_TRUE(scanner.scan(false, false));  // the base frame now differs in 3
  expectCounts(3, 5, 11);

  scanner.resetCounters();
  expectCounts(0, 0, 0);
  ASSERT_TRUE(scanner.scan(false, false));
  // The same base frame again, now also the new reference, so 0.
  expectCounts(0, 0, 0);
}

TEST_F(ArtifactScannerTest, DisablingZeroesCountsAndRefusesScansUntilEnabled) {
  feed({base, changed(base, {{3, 0}}), changed(base, {{3, 0}})});
  ASSERT_TRUE(scanner.scan(false, false));
  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(1, 1, 1);

  scanner.setEnabled(false);
  expectCounts(0, 0, 0);
  EXPECT_FALSE(scanner.scan(false, false));
  // The third scripted frame is still unread.
  EXPECT_EQ(g_next_frame, 2u) << "a refused scan reads no frame";

  scanner.setEnabled(true);
  ASSERT_TRUE(scanner.scan(false, false));
  // The disable's reset cleared the reference, so the third frame becomes the reference and is
  // counted against itself.
  expectCounts(0, 0, 0);  // new reference
}

TEST_F(ArtifactScannerTest, AFailedReadBackIsNotCounted) {
  feed({base, changed(base, {{4, 1}})});
  ASSERT_TRUE(scanner.scan(false, false));
  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(1, 1, 1);
  g_read_fails = true;
  // The frame from the previous scan is still in the image, but it must not be counted again.
  EXPECT_FALSE(scanner.scan(false, false));
  expectCounts(1, 1, 1);
}

TEST_F(ArtifactScannerTest, RefusesScansWithoutImages) {
  cArtifactScanner fresh;
  EXPECT_FALSE(fresh.scan(false, false));

  scanner.destroy();
  EXPECT_FALSE(scanner.scan(false, false));

  // A 2 x 2 scanner: changing pixel 3 of 4 gives 1.
  ASSERT_TRUE(scanner.init(2, 2, 2));  // a second init with another size
  feed({patternFrame(4), changed(patternFrame(4), {{3, 2}})});
  ASSERT_TRUE(scanner.scan(false, false));
  ASSERT_TRUE(scanner.scan(false, false));
  EXPECT_EQ(scanner.getCurrentCount(), 1);
}

TEST_F(ArtifactScannerTest, InitRefusesSizesThatDoNotFit) {
  // 65536 x 65536 is 4,294,967,296, past INT_MAX / 3, and so is 40000 x 20000 (800,000,000). Zero
  // and negative sizes are refused before the product is taken.
  const int sizes[][2] = {{0, 10}, {10, 0}, {-4, 10}, {65536, 65536}, {40000, 20000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    cArtifactScanner s;
    EXPECT_FALSE(s.init(2, size[0], size[1]));
    EXPECT_FALSE(s.scan(false, false));
    s.destroy();
  }
}

// Refused at the reference image, then at the frame image with the
// reference granted: no images either way, and no scan until an init gets
// both.
TEST_F(ArtifactScannerTest, ImagesThatCannotBeHadFailInit) {
  for (int served : {0, 1}) {
    SCOPED_TRACE(testing::Message() << served << " image(s) granted");
    cArtifactScanner s;
    {
      // Limited to one image's bytes, with served granting 0 or 1 images. The test expects exactly
      // one refused allocation in each case.
      PixelMemoryLimit limit(3 * kPixels, served);
      EXPECT_FALSE(s.init(2, kWidth, kHeight));
      EXPECT_EQ(limit.refused(), 1);
    }
    feed({base, changed(base, {{0, 0}})});
    EXPECT_FALSE(s.scan(false, false));
    // A failed init leaves the scanner usable: an init that gets both images restores scanning.
    ASSERT_TRUE(s.init(2, kWidth, kHeight));
    feed({base, changed(base, {{0, 0}})});
    EXPECT_TRUE(s.scan(false, false));
    EXPECT_TRUE(s.scan(false, false));
    EXPECT_EQ(s.getCurrentCount(), 1);
    s.destroy();
  }
}

TEST_F(ArtifactScannerTest, RefusesARenderTargetFrameOfAnotherSize) {
  struct TargetCase {
    unsigned width, height;  // of colour texture 0; 0 x 0: no texture
    bool scanned;
  };
  const TargetCase cases[] = {
      {kWidth, kHeight, true},
      {kWidth + 1, kHeight, false},
      {kWidth, kHeight - 1, false},
      {kPixels, 1, false},  // as many pixels, other rows
      {0, 0, false},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    cRenderTarget target;
    // With no texture, getColorTexture(0) has nothing to return, and the scan is refused.
    if (c.width) {
      target.m_color_textures[0] = new cTexture;
      target.m_color_textures[0]->allocRGB(c.width, c.height);
    }
    scanner.resetCounters();
    scanner.setRenderTarget(&target);
    EXPECT_EQ(scanner.scan(false, false), c.scanned);
    // The render-target read-back leaves the texture alone. Flipping one byte of pixel 0 makes the
    // second, threaded scan count exactly 1 when the size matches.
    if (c.width) target.m_color_textures[0]->getRGBData()[0] ^= 1;
    EXPECT_EQ(scanner.scan(true, false), c.scanned);
    expectCounts(c.scanned ? 1 : 0, c.scanned ? 1 : 0, c.scanned ? 1 : 0);
    scanner.setRenderTarget(nullptr);
  }
}

TEST_F(ArtifactScannerTest, ThreadedScanStaysExactWhenAWorkerCannotStart) {
  const Frame frame = changed(base, {{0, 0}, {6, 2}, {7, 1}, {14, 0}});
  // Each refusal pattern gets a fresh init, so the next threaded scan tries to start workers
  // again.
  for (unsigned refused : {1u, 2u, 3u}) {
    SCOPED_TRACE(refused);
    g_refused_starts = refused;
    g_thread_starts = 0;
    ASSERT_TRUE(scanner.init(2, kWidth, kHeight));  // the next threaded scan starts workers
    scanner.resetCounters();
    feed({base, frame, frame});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(scanner.scan(true, false));
    // Pixels 0, 6, 7 and 14 differ. Scans give 0, 4 and 4, so the total is 8. A refused worker's
    // half is compared on the calling thread, so the count stays exact.
    expectCounts(4, 4, 8);
    // One start attempt per worker for all three scans, refused or not.
    EXPECT_EQ(g_thread_starts, 2u) << "a refused start is not retried at every scan";
  }
}

// A scan whose read-back starts another thread calling into the scanner and
// gives it a moment, so that the call most likely comes while the scan is
// still comparing; the outcome must not depend on when it comes.
void callFromAnotherThreadDuringRead(std::thread& other, std::function<void()> call) {
  g_during_read = [&other, call] {
    other = std::thread(call);
    // Gives the other thread time to reach the scan lock, so that its call very likely waits for
    // this scan.
    Sleep(20);
  };
}

TEST_F(ArtifactScannerTest, ReleaseAndReinitEndBothWorkers) {
  const Frame frame = changed(base, {{1, 1}, {12, 0}});
  struct ReleaseCase {
    const char* what;
    std::function<void(cArtifactScanner&, std::thread&)> release;
  };
  const ReleaseCase cases[] = {
      {"destroy while idle", [](cArtifactScanner& s, std::thread&) { s.destroy(); }},
      {"init while idle", [](cArtifactScanner& s, std::thread&) { s.init(2, kWidth, kHeight); }},
      {"destroy from another thread during a scan",
       [](cArtifactScanner& s, std::thread& other) {
         callFromAnotherThreadDuringRead(other, [&s] { s.destroy(); });
         // destroy blocks on the scan lock until this scan returns. Pixels 1 and 12, one in each
         // half, give 2.
         EXPECT_TRUE(s.scan(true, false)) << "the scan in progress finishes";
         g_during_read = nullptr;
         EXPECT_EQ(s.getCurrentCount(), 2);
       }},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(scanner.init(2, kWidth, kHeight));
    // Keeps only this case's two workers in view.
    forgetStartedThreads();
    feed({base, frame});
    ASSERT_TRUE(scanner.scan(true, false));
    ASSERT_EQ(g_started_threads.size(), 2u);
    EXPECT_EQ(runningStartedThreads(), 2);

    std::thread other;
    c.release(scanner, other);
    if (other.joinable()) other.join();
    EXPECT_EQ(runningStartedThreads(), 0);
  }
}

TEST_F(ArtifactScannerTest, ResetFromAnotherThreadDuringAThreadedScanVoidsIt) {
  const Frame frame = changed(base, {{2, 0}, {11, 2}});
  feed({base, frame, frame});
  ASSERT_TRUE(scanner.scan(true, false));
  // The reset runs on another thread but is joined inside the read, so it always lands after the
  // scan read its generation.
  g_during_read = [this] { std::thread([this] { scanner.resetCounters(); }).join(); };
  ASSERT_TRUE(scanner.scan(true, false));
  g_during_read = nullptr;
  // The voided scan recorded nothing and marked no reference. The third scan therefore captures
  // "frame" and counts 0.
  expectCounts(0, 0, 0);
  ASSERT_TRUE(scanner.scan(true, false));  // the reset's new reference
  expectCounts(0, 0, 0);
}

TEST_F(ArtifactScannerTest, ResetDuringAScanDiscardsThatScan) {
  const Frame frame = changed(base, {{2, 0}, {3, 0}});
  feed({base, frame});
  ASSERT_TRUE(scanner.scan(false, false));
  // Called on the scanning thread: resets take only m_counts_lock, which the scan does not hold
  // during the read.
  g_during_read = [this] { scanner.resetCounters(); };
  ASSERT_TRUE(scanner.scan(false, false));
  // The reference flag was cleared, so this scan captured "frame", but the stale generation kept
  // the flag unset.
  expectCounts(0, 0, 0);

  // The frame read before the reset landed must not become the reference.
  g_during_read = nullptr;
  feed({base, frame});
  ASSERT_TRUE(scanner.scan(false, false));
  expectCounts(0, 0, 0);
  ASSERT_TRUE(scanner.scan(false, false));
  // Base is now the reference, and pixels 2 and 3 differ.
  expectCounts(2, 2, 2);
}

TEST_F(ArtifactScannerTest, ReferenceResetDuringCaptureTakesTheNextFrame) {
  const Frame before = changed(base, {{9, 1}});
  feed({before, base, before});
  // The reset lands before the capture, so "before" is copied but not marked as the reference.
  g_during_read = [this] { scanner.resetReference(); };
  ASSERT_TRUE(scanner.scan(false, false));  // captures "before", but a reset lands
  g_during_read = nullptr;
  ASSERT_TRUE(scanner.scan(false, false));  // so "base" is the reference
  ASSERT_TRUE(scanner.scan(false, false));
  // Base is the reference and "before" differs only in pixel 9.
  EXPECT_EQ(scanner.getCurrentCount(), 1);
}

TEST_F(ArtifactScannerTest, TotalCountGoesPastIntMax) {
  const int width = 1920, height = 1080;
  ASSERT_TRUE(scanner.init(2, width, height));
  Frame reference = patternFrame(width * height);
  Frame inverted = reference;
  for (std::uint8_t& byte : inverted) byte = static_cast<std::uint8_t>(~byte);
  feed({reference, inverted});

  ASSERT_TRUE(scanner.scan(false, false));
  // INT_MAX / 2,073,600 is 1035, so 1036 scans give 2,148,249,600, which is past INT_MAX. The
  // image keeps the inverted frame for every scan after the second.
  const long long scans = INT_MAX / (static_cast<long long>(width) * height) + 1;
  for (long long i = 0; i < scans; ++i) ASSERT_TRUE(scanner.scan(false, false));
  EXPECT_EQ(scanner.getTotalCount(), scans * width * height);
  EXPECT_GT(scanner.getTotalCount(), INT_MAX);
  // Every byte of the inverted frame differs, so each scan counts every pixel.
  EXPECT_EQ(scanner.getMaxCount(), width * height);
}

}  // namespace
