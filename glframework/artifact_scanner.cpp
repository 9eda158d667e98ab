/*
 * Counts, at each scan, the pixels of a freshly read frame that differ from a reference frame kept
 * by the first scan after init or a reset. A scan holds m_scan_lock from start to end and reads
 * its frame through the swappable g_artifact_scan_platform: either the back buffer into
 * m_frame_image, or the render target's own colour texture 0. It then checks the read and the
 * size, captures the reference if there is none, and counts on the calling thread or in two halves
 * on the worker pair. The counts and the reference flag sit under m_counts_lock and are stamped
 * with m_reset_generation, so a reset from another thread voids a scan already under way.
 */
#include "glframework/artifact_scanner.h"

#include <climits>
#include <cstring>

#include "glframework/pixel_compare.h"
#include "glframework/render_target.h"
#include "glframework/texture.h"

namespace {

// These adapt the GL read-backs to the table's plain function pointers. The render-target read is
// done on colour texture 0, the same texture _readFrame then takes as its source.
bool glReadBackBuffer(cTexture* image) { return image->readBackBuffer(); }

bool glReadRenderTarget(cRenderTarget* target) { return target->readBack(0, true); }

// This fits in an int only because init refuses sizes above INT_MAX / 3 and _readFrame refuses
// frames of another size. For example, 1920 x 1080 gives 2,073,600 pixels and 6,220,800 bytes.
int pixelCount(const cTexture* image) {
  return static_cast<int>(image->m_width * image->m_height);
}

}  // namespace

// Scans only ever call the mutable table. Tests overwrite it with scripted read-backs and copy the
// constant back to restore the product's behaviour.
const ArtifactScanPlatform kArtifactScanGlPlatform = {glReadBackBuffer, glReadRenderTarget,
                                                      &kWin32WorkerThreads};
ArtifactScanPlatform g_artifact_scan_platform = {glReadBackBuffer, glReadRenderTarget,
                                                 &kWin32WorkerThreads};

// No images until init. scan tests m_reference_image for null and refuses until then.
cArtifactScanner::cArtifactScanner()
    : m_gl_level(2),
      m_width(0),
      m_height(0),
      m_enabled(true),
      m_render_target(nullptr),
      m_frame_image(nullptr),
      m_reference_image(nullptr),
      m_reference_captured(false),
      m_compare_workers_started(false),
      m_reset_generation(0),
      m_current_count(0),
      m_max_count(0),
      m_total_count(0) {}

// Taking the scan lock first means images are never freed under a running scan. _release also
// stops the workers, so the next threaded scan starts a new pair. The counts are left as they
// were.
bool cArtifactScanner::init(int gl_level, int width, int height) {
  std::lock_guard<std::mutex> scanning(m_scan_lock);
  _release();
  m_gl_level = gl_level;
  m_width = width;
  m_height = height;
  // NOTE: pixel indices and byte offsets are ints; a window size from the
  // system is trusted no further than that.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > INT_MAX / 3) {
    // Example: 40000 x 20000 is 800,000,000, which is more than INT_MAX / 3 (715,827,882), so it
    // is refused. The product is taken in long long, so 65536 x 65536 cannot wrap into range.
    return false;
  }
  m_reference_image = new cTexture();
  m_frame_image = new cTexture();
  // If either allocation fails, both images are released, so no scanner is left with one image.
  // scan then finds a null reference and refuses.
  if (!m_reference_image->allocRGB(width, height) || !m_frame_image->allocRGB(width, height)) {
    _release();
    return false;
  }
  m_reference_captured = false;
  return true;
}

// The target is not owned and is set without the scan lock. Null makes _readFrame read the back
// buffer.
void cArtifactScanner::setRenderTarget(cRenderTarget* render_target) {
  m_render_target = render_target;
}

bool cArtifactScanner::scan(bool threaded, bool quick) {
  std::lock_guard<std::mutex> scanning(m_scan_lock);
  // Read first: a reset from here on makes this scan's results void.
  const unsigned generation = m_reset_generation.load();
  // Refused before any read-back, so a disabled or uninitialised scanner consumes no frame.
  if (!m_enabled || !m_reference_image) return false;
  cTexture* source = _readFrame();
  if (!source) return false;
  // The frame just captured is then compared with itself, so the scan that takes a reference
  // records a count of 0.
  if (!m_reference_captured) _captureReference(source, generation);
  // If a reset landed after the generation was read, _recordCount drops this count.
  _recordCount(_countArtifacts(source, threaded, quick), generation);
  return true;
}

cTexture* cArtifactScanner::_readFrame() {
  cTexture* source = m_frame_image;
  bool read = false;
  // A render target is read into its own colour texture, which then becomes the source. Without a
  // target, the back buffer lands in m_frame_image.
  if (m_render_target) {
    read = g_artifact_scan_platform.readRenderTarget(m_render_target);
    source = m_render_target->getColorTexture(0);
  } else {
    read = g_artifact_scan_platform.readBackBuffer(m_frame_image);
  }
  // A failed read-back leaves the previous frame in the buffer: counting it
  // again would report a frame that was never looked at.
  if (!read) return nullptr;
  // A frame of another size would make the comparison run off one image.
  if (!source || !source->getRGBData() || source->m_width != static_cast<unsigned>(m_width) ||
      source->m_height != static_cast<unsigned>(m_height)) {
    // The width and height must each match, not just the pixel count. A 15 x 1 texture is refused
    // for a 5 x 3 scanner even though both hold 15 pixels.
    return nullptr;
  }
  return source;
}

// The copy runs outside m_counts_lock, and the flag is set only if no reset bumped the generation
// meanwhile. A reset during the copy therefore leaves the flag false, and the next scan captures
// again.
void cArtifactScanner::_captureReference(cTexture* source, unsigned reset_generation) {
  std::memcpy(m_reference_image->getRGBData(), source->getRGBData(),
              static_cast<size_t>(pixelCount(source)) * 3);
  std::lock_guard<std::mutex> lock(m_counts_lock);
  if (reset_generation == m_reset_generation) m_reference_captured = true;
}

// The generation is checked under the same lock that _resetLocked bumps it under. A scan that
// started before a reset therefore records nothing at all: not the current, maximum or total
// count.
void cArtifactScanner::_recordCount(int count, unsigned reset_generation) {
  std::lock_guard<std::mutex> lock(m_counts_lock);
  if (reset_generation != m_reset_generation) return;
  m_current_count = count;
  m_total_count += count;
  if (count > m_max_count) m_max_count = count;
}

// Clearing m_reference_captured here makes the next scan take a new reference. With counters
// false, the maximum and total survive.
void cArtifactScanner::_resetLocked(bool counters) {
  std::lock_guard<std::mutex> lock(m_counts_lock);
  ++m_reset_generation;
  m_current_count = 0;
  if (counters) {
    m_max_count = 0;
    m_total_count = 0;
  }
  m_reference_captured = false;
}

void cArtifactScanner::resetReference() { _resetLocked(false); }

void cArtifactScanner::resetCounters() { _resetLocked(true); }

// m_enabled is atomic and read without a lock. A scan already past its enabled check may still
// finish, but the reset's generation bump voids any count it records afterwards.
void cArtifactScanner::setEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) resetCounters();
}

// The getters take only m_counts_lock, so other threads can read counts during a scan without
// waiting for it.
int cArtifactScanner::getCurrentCount() const {
  std::lock_guard<std::mutex> lock(m_counts_lock);
  return m_current_count;
}

int cArtifactScanner::getMaxCount() const {
  std::lock_guard<std::mutex> lock(m_counts_lock);
  return m_max_count;
}

long long cArtifactScanner::getTotalCount() const {
  std::lock_guard<std::mutex> lock(m_counts_lock);
  return m_total_count;
}

// Waits on the scan lock, so a scan in progress on another thread finishes before its images go.
void cArtifactScanner::destroy() {
  std::lock_guard<std::mutex> scanning(m_scan_lock);
  _release();
}

// Callers hold m_scan_lock. The workers are stopped before the images they compare are deleted.
// The counts and the render target are left alone.
void cArtifactScanner::_release() {
  m_compare_workers.stop();
  m_compare_workers_started = false;
  for (cTexture** image : {&m_reference_image, &m_frame_image}) {
    if (!*image) continue;
    (*image)->destroy();
    delete *image;
    *image = nullptr;
  }
  m_reference_captured = false;
}

// The quick flag only matters on the calling thread. Threaded scans always compare every pixel.
int cArtifactScanner::_countArtifacts(cTexture* image, bool threaded, bool quick) {
  if (!image) return 0;
  if (!threaded) return quick ? _compareImagesQuick(image) : _compareImages(image);
  const int n = pixelCount(image);
  // For n = 15, half = 7: the first worker takes pixels 0 to 6 and the second takes 7 to 14.
  const int half = n / 2;
  ScanThreadParams halves[2] = {{this, image, 0, half, 0}, {this, image, half, n, 0}};
  // Started once: a worker that cannot be started compares its half here
  // at every scan, rather than costing a failed start each time.
  if (!m_compare_workers_started) {
    // m_compare_workers_started is cleared by _release, so each init or destroy allows exactly one
    // new start.
    m_compare_workers.start(*g_artifact_scan_platform.threads);
    m_compare_workers_started = true;
  }
  // halves lives on this stack. The counts are read only after run returns with both filled in.
  m_compare_workers.run(_compareThreadProc, &halves[0], &halves[1]);
  return halves[0].count + halves[1].count;
}

// This is false between a reset and the next capture. The compare functions then report 0 instead
// of comparing with a stale reference.
bool cArtifactScanner::_canCompare(const cTexture* image) const {
  return image && m_reference_captured && m_reference_image;
}

int cArtifactScanner::_compareImages(cTexture* image) {
  if (!_canCompare(image)) return 0;
  return static_cast<int>(pixelCompareBest().countRange(
      image->getRGBData(), m_reference_image->getRGBData(), 0, pixelCount(image)));
}

// Same guard as the full comparison, but over the whole frame through countEven. Which pixels it
// samples is decided there.
int cArtifactScanner::_compareImagesQuick(cTexture* image) {
  if (!_canCompare(image)) return 0;
  return static_cast<int>(pixelCompareBest().countEven(
      image->getRGBData(), m_reference_image->getRGBData(), pixelCount(image)));
}

DWORD WINAPI cArtifactScanner::_compareThreadProc(void* param) {
  ScanThreadParams* params = static_cast<ScanThreadParams*>(param);
  const cArtifactScanner* scanner = params->scanner;
  // Zeroed first, so a worker that skips the comparison still leaves a defined count of 0.
  params->count = 0;
  if (scanner->_canCompare(params->image)) {
    params->count = static_cast<int>(pixelCompareBest().countRange(
        params->image->getRGBData(), scanner->m_reference_image->getRGBData(),
        params->first_pixel, params->end_pixel));
  }
  return 0;
}
