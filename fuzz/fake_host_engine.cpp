// What the physics plug-in and the host engine library's node classes link
// against from the rest of that library, for the fuzz build: ids, aligned
// blocks, a logger that formats every line and keeps none, and drawing
// that draws nothing.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl_state.h"
#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"

namespace vexa3d {

int GenId() {
  static int next_id = 0;
  return ++next_id;
}

u32* AlignedNew_u32(u64 count, u64 alignment, void*& raw_block) {
  raw_block = nullptr;
  if (count == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0 || count > (1ull << 32)) return nullptr;
  raw_block = std::malloc(count * sizeof(u32) + alignment);
  if (!raw_block) return nullptr;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw_block);
  return reinterpret_cast<u32*>((address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1));
}

void AlignedDelete_u32(u32*, u64, void* raw_block) { std::free(raw_block); }

LogMgr::LogMgr() {}

LogMgr* LogMgr::get() {
  static LogMgr log;
  return &log;
}

void LogMgr::vtrace(LOG_LEVEL, const char* format, va_list args) {
  char line[kMaxLine + 1];
  std::vsnprintf(line, sizeof line, format, args);
}

#define FAKE_TRACE(level)      \
  va_list args;                \
  va_start(args, format);      \
  vtrace(level, format, args); \
  va_end(args)

void LogMgr::tracef(const char* format, ...) { FAKE_TRACE(LOG_LEVEL_INFO); }
void LogMgr::tracef_warning(const char* format, ...) { FAKE_TRACE(LOG_LEVEL_WARNING); }
void LogMgr::tracef_error(const char* format, ...) { FAKE_TRACE(LOG_LEVEL_ERROR); }
void LogMgr::tracef_debug(const char* format, ...) { FAKE_TRACE(LOG_LEVEL_DEBUG); }

// The drawing the node classes would do.
namespace gl {
GpuProgram* begin_object_draw(Renderer*, Object*) { return nullptr; }
void enable_arrays(const VertexArrays&) {}
void disable_arrays() {}
}  // namespace gl

}  // namespace vexa3d

extern "C" {
void glDrawArrays(GLenum, GLint, GLsizei) {}
void glDrawElements(GLenum, GLsizei, GLenum, const void*) {}
void glPointSize(GLfloat) {}
}
