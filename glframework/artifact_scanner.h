// The artifact scanner: keeps the first frame it scans as the reference and
// counts, at every later scan, the pixels whose colour differs from it in
// any byte. A sound GPU rendering a still scene scores 0.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

#include "glframework/paired_workers.h"

class cTexture;
class cRenderTarget;
class cArtifactScanner;

// What one compare worker of a threaded scan gets. Lives on the scanning
// thread's stack while that thread waits for the worker.
struct ScanThreadParams {
  cArtifactScanner* scanner;  // whose reference image is used
  cTexture* image;            // frame to compare
  int first_pixel;            // first pixel index of the range
  int end_pixel;              // pixel index one past the range
  int count;                  // result written by the worker
};

// Where a scan gets its frame and its worker threads: OpenGL read-backs and
// Win32 threads in the product; tests feed frames and refuse threads.
struct ArtifactScanPlatform {
  // Reads the window's back buffer into the image's RGB buffer (GL_BGR).
  bool (*readBackBuffer)(cTexture* image);
  // Reads colour texture 0 of the target into its own RGB buffer (GL_RGB).
  bool (*readRenderTarget)(cRenderTarget* target);
  const WorkerThreadApi* threads;
};

extern ArtifactScanPlatform g_artifact_scan_platform;
extern const ArtifactScanPlatform kArtifactScanGlPlatform;

class cArtifactScanner {
 public:
  cArtifactScanner();

  // Allocates zeroed reference and frame images of width x height RGB pixels
  // and forgets the reference; the counts stay. False, with no images, for a
  // size that is not positive or whose byte count does not fit an int, and
  // when the images cannot be allocated.
  bool init(int gl_level, int width, int height);
  // Frame source: the target's colour texture 0, or the back buffer when null.
  void setRenderTarget(cRenderTarget* render_target);
  // One scan; false when disabled, not initialised, or when the frame could
  // not be read back or is not the scanner's size (nothing is counted then).
  bool scan(bool threaded, bool quick);

  // The next scan takes a new reference; maximum and total stay.
  void resetReference();
  void resetCounters();
  // Disabling also resets the counters; scans are refused until re-enabled.
  void setEnabled(bool enabled);

  int getCurrentCount() const;
  int getMaxCount() const;
  // NOTE: 64-bit: a 1080p frame with every pixel differing passes INT_MAX
  // after 1036 scans, well inside a two-hour test.
  long long getTotalCount() const;

  // Frees both images and ends the compare workers, once a scan in progress
  // on another thread has finished; the render target belongs to the scene.
  // The destructor frees no image (the owner calls destroy first), but it
  // does end the workers.
  void destroy();

 private:
  cTexture* _readFrame();
  void _captureReference(cTexture* source, unsigned reset_generation);
  void _recordCount(int count, unsigned reset_generation);
  void _resetLocked(bool counters);
  void _release();

  int _countArtifacts(cTexture* image, bool threaded, bool quick);
  int _compareImages(cTexture* image);
  int _compareImagesQuick(cTexture* image);
  bool _canCompare(const cTexture* image) const;
  static DWORD WINAPI _compareThreadProc(void* params);

  int m_gl_level;
  int m_width;
  int m_height;
  std::atomic<bool> m_enabled;
  cRenderTarget* m_render_target;
  cTexture* m_frame_image;
  cTexture* m_reference_image;
  std::atomic<bool> m_reference_captured;

  // NOTE: starting and joining two threads per scan costs more than a whole
  // 1080p comparison under Wine, so the threaded mode's two workers are
  // started by the first threaded scan after init and sleep between scans
  // until destroy or the next init ends them.
  cWorkerPair m_compare_workers;
  bool m_compare_workers_started;
  // Held by scan, init and destroy: the images and the workers are never
  // released under a scan.
  std::mutex m_scan_lock;

  // NOTE: resets come from the UI thread and the monitoring thread while the
  // render thread scans. Every reset bumps the generation under the lock; a
  // scan that started before it neither records its count nor marks its
  // frame as the new reference, so a reset is never undone by a late scan.
  mutable std::mutex m_counts_lock;
  std::atomic<unsigned> m_reset_generation;
  int m_current_count;
  int m_max_count;
  long long m_total_count;
};
