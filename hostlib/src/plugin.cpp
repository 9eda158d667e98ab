/*
 * Stores a plugin's descriptive text, version, type and id, and sends its printf-style messages to
 * the shared log manager at a fixed level per method. The lifecycle methods only set or clear the
 * initialized and started flags and always return true. Every text setter goes through one copy
 * helper that bounds and terminates the stored string.
 */
#include "vexa3d/plugin.h"

#include <cstdarg>
#include <cstring>

#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"

namespace vexa3d {

namespace {

// Zero-fills the whole buffer before copying, because strncpy leaves no terminator when the text
// is too long. With size 64 and a 100-character text, 63 characters are kept and byte 63 stays
// zero. A null text leaves an empty string. Size must be at least 1.
void copy_text(char* dest, std::size_t size, const char* text) {
  std::memset(dest, 0, size);
  if (text != nullptr) std::strncpy(dest, text, size - 1);
}

}  // namespace

Plugin::Plugin()
    : m_initialized(false), m_started(false), m_version{0, 0, 0}, m_type(PLUGIN_TYPE_UNKNOWN),
      m_id(GenId()) {
  // Each text field reads as empty until its setter runs.
  m_name[0] = m_description[0] = m_author[0] = m_build_info[0] = '\0';
}

Plugin::~Plugin() {}

// Expands inside each variadic trace method. It relies on the last named parameter being called
// format, and va_end runs only after vtrace has used args.
#define VEXA3D_PLUGIN_LOG(level)                   \
  va_list args;                                    \
  va_start(args, format);                          \
  LogMgr::get()->vtrace(level, format, args);      \
  va_end(args)

void Plugin::tracef(const char* format, ...) { VEXA3D_PLUGIN_LOG(LOG_LEVEL_INFO); }
void Plugin::tracef_warning(const char* format, ...) { VEXA3D_PLUGIN_LOG(LOG_LEVEL_WARNING); }
void Plugin::tracef_error(const char* format, ...) { VEXA3D_PLUGIN_LOG(LOG_LEVEL_ERROR); }
void Plugin::tracef_debug(const char* format, ...) { VEXA3D_PLUGIN_LOG(LOG_LEVEL_DEBUG); }

bool Plugin::initialize() {
  m_initialized = true;
  return true;
}

bool Plugin::terminate() {
  m_initialized = false;
  return true;
}

bool Plugin::start() {
  m_started = true;
  return true;
}

bool Plugin::stop() {
  m_started = false;
  return true;
}

// Each null out-pointer is skipped, so a caller can ask for just one part of the version.
void Plugin::get_version(int* major, int* minor, int* patch) const {
  if (major != nullptr) *major = m_version[0];
  if (minor != nullptr) *minor = m_version[1];
  if (patch != nullptr) *patch = m_version[2];
}

void Plugin::set_name(const char* name) { copy_text(m_name, sizeof(m_name), name); }
void Plugin::set_description(const char* text) {
  copy_text(m_description, sizeof(m_description), text);
}
void Plugin::set_author(const char* author) { copy_text(m_author, sizeof(m_author), author); }
void Plugin::set_build_info(const char* info) {
  copy_text(m_build_info, sizeof(m_build_info), info);
}
void Plugin::set_version(int major, int minor, int patch) {
  m_version[0] = major;
  m_version[1] = minor;
  m_version[2] = patch;
}
void Plugin::set_type(PLUGIN_TYPE type) { m_type = type; }

}  // namespace vexa3d
