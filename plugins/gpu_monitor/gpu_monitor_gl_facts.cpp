// The host renderer's OpenGL facts, copied on request so that the host's
// scripts can show them without holding the renderer.
#include <cstring>

#include "gpu_monitor_kosm.h"

namespace {

// One captured limit: the name the renderer is asked for, and its value count. A count of 3 stores
// three values; any other count stores only the first.
struct LimitName {
  const char* name;
  int values;
};

// Built from gl_monitor_limits.inc, with each entry's macro argument turned into its name text.
// The order here is the row order of m_gl_limits.
const LimitName kLimits[] = {
#define GL_MONITOR_LIMIT(name, values) {#name, values},
#include "gl_monitor_limits.inc"
#undef GL_MONITOR_LIMIT
};
// Adding a limit to the .inc file without raising kGlLimitCount fails to compile here.
static_assert(sizeof(kLimits) / sizeof(kLimits[0]) == GpuMonitorKOSM::kGlLimitCount,
              "one stored slot per captured limit");

// Matches the 64-character rows of m_gl_extensions, so a copied extension name keeps at most 63
// characters.
const size_t kExtensionNameSize = 64;
// A requested name matches an entry when their first 63 characters agree, so a longer name matches
// an entry sharing that prefix.
const size_t kLimitNameCompared = 63;

}  // namespace

const char* GpuMonitorKOSM::get_gl_string_1() { return m_gl_strings[0]; }
const char* GpuMonitorKOSM::get_gl_string_2() { return m_gl_strings[1]; }
const char* GpuMonitorKOSM::get_gl_string_3() { return m_gl_strings[2]; }
int GpuMonitorKOSM::get_gl_version_major() { return m_gl_version[0]; }
int GpuMonitorKOSM::get_gl_version_minor() { return m_gl_version[1]; }
GpuMonitor::u64 GpuMonitorKOSM::get_gl_num_extensions() { return m_gl_extension_count; }

// Returns null when no names were captured, when the allocation failed, or when index is at or
// past the count.
const char* GpuMonitorKOSM::get_gl_extension(u64 index) {
  return m_gl_extensions && index < m_gl_extension_count ? m_gl_extensions[index] : nullptr;
}

// Leaves the pointer null and the count zero, so the getters return null and repeated calls do
// nothing more.
void GpuMonitorKOSM::free_gl_extensions() {
  delete[] m_gl_extensions;
  m_gl_extensions = nullptr;
  m_gl_extension_count = 0;
}

bool GpuMonitorKOSM::capture_gl_info(vexa3d::Renderer* renderer, vexa3d::ExtensionList* extensions) {
  // Each part is refreshed only when its source is given.
  if (!renderer && !extensions) return false;
  if (renderer) {
    copy_text(m_gl_strings[0], renderer->get_gl_vendor());
    copy_text(m_gl_strings[1], renderer->get_gl_renderer());
    copy_text(m_gl_strings[2], renderer->get_gl_version_string());
    // The version is zeroed first, so a renderer that fills neither value leaves 0 and 0.
    m_gl_version[0] = m_gl_version[1] = 0;
    renderer->get_gl_version(&m_gl_version[0], &m_gl_version[1]);
  }
  if (extensions) {
    free_gl_extensions();
    const u64 count = extensions->get_count();
    // A zero count or a failed nothrow allocation leaves no array and a count of 0. The ()
    // zero-fills every row, so each name starts empty.
    m_gl_extensions = count ? new (std::nothrow) char[count][kExtensionNameSize]() : nullptr;
    if (m_gl_extensions) {
      m_gl_extension_count = count;
      for (u64 i = 0; i < count; ++i) copy_text(m_gl_extensions[i], extensions->get_name(i));
    }
  }
  // Without a renderer, the stored limits keep their earlier values.
  if (!renderer) return true;
  for (int i = 0; i < kGlLimitCount; ++i) {
    int* stored = m_gl_limits[i];
    // Each row is zeroed before the renderer is asked, so a value it does not fill reads 0; the
    // fourth value is never requested.
    stored[0] = stored[1] = stored[2] = stored[3] = 0;
    const bool three = kLimits[i].values == 3;
    renderer->get_gl_limit(kLimits[i].name, &stored[0], three ? &stored[1] : nullptr,
                           three ? &stored[2] : nullptr, nullptr);
  }
  return true;
}

// Always returns true. A null or unknown name gives 0 for every output, a single-value limit gives
// 0 for second and third, and fourth is always 0. Any output pointer may be null.
bool GpuMonitorKOSM::get_gl_limit(const char* name, int* first, int* second, int* third, int* fourth) {
  int values[3] = {0, 0, 0};
  for (int i = 0; name && i < kGlLimitCount; ++i) {
    if (std::strncmp(kLimits[i].name, name, kLimitNameCompared) != 0) continue;
    values[0] = m_gl_limits[i][0];
    if (kLimits[i].values == 3) {
      values[1] = m_gl_limits[i][1];
      values[2] = m_gl_limits[i][2];
    }
    break;
  }
  if (first) *first = values[0];
  if (second) *second = values[1];
  if (third) *third = values[2];
  if (fourth) *fourth = 0;
  return true;
}
