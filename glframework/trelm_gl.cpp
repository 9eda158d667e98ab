#include "glframework/trelm_gl.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "glframework/trelm_log.h"
#include "glframework/trelm_wgl.h"

#define TRELM_GL_ENTRY(name, type) type name##_I = nullptr;
#include "glframework/trelm_gl_entries.inc"
#undef TRELM_GL_ENTRY

namespace {

struct EntrySlot {
  const char* name;
  PROC* slot;
};

// NOTE: the slots have distinct function-pointer types; they are written
// through a PROC view, which has the same size and representation.
const EntrySlot kEntrySlots[] = {
#define TRELM_GL_ENTRY(name, type) {#name, reinterpret_cast<PROC*>(&name##_I)},
#include "glframework/trelm_gl_entries.inc"
#undef TRELM_GL_ENTRY
};

// HACK: some drivers answer wglGetProcAddress for an unknown name with 1, 2,
// 3 or -1 instead of null.
PROC fetchEntry(const char* name) {
  PROC entry = g_trelm_wgl.getProcAddress(name);
  const intptr_t value = reinterpret_cast<intptr_t>(entry);
  if (value == 1 || value == 2 || value == 3 || value == -1) return nullptr;
  return entry;
}

const EntrySlot* findSlot(const char* name) {
  for (const EntrySlot& entry : kEntrySlots) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

bool Trelm_InitializeOpenGLFunc() {
  g_trelm_log.logVerbose(
      "Trelm_InitializeOpenGLFunc() - Loading OpenGL fubnctions entry points...");
  for (const EntrySlot& entry : kEntrySlots) {
    PROC fetched = fetchEntry(entry.name);
    // NOTE: a driver may give an entry to one context and not to the next;
    // an entry loaded earlier stays rather than becoming null under a caller.
    if (fetched) *entry.slot = fetched;
    if (std::strcmp(entry.name, "glUniform3fv") == 0) continue;  // never logged
    if (fetched) {
      // The whole address, as wide as a pointer of this build.
      g_trelm_log.logVerbose("- %s INTIALIZED: 0x%*" PRIXPTR, entry.name,
                             static_cast<int>(2 * sizeof(void*)),
                             reinterpret_cast<uintptr_t>(fetched));
    } else {
      g_trelm_log.logVerbose("ERROR: %s  NOT INTIALIZED (NULL)", entry.name);
    }
  }
  return true;
}

bool Trelm_FetchOpenGLFunc(const char* name) {
  const EntrySlot* entry = name ? findSlot(name) : nullptr;
  if (!entry) return false;
  if (!*entry->slot) *entry->slot = fetchEntry(name);
  return *entry->slot != nullptr;
}

int Trelm_OpenGLFuncCount() {
  return static_cast<int>(sizeof(kEntrySlots) / sizeof(kEntrySlots[0]));
}

void Trelm_CheckOpenGLError() {
  const GLenum code = glGetError();
  if (code != 0) {
    g_trelm_log.log("(Trelm) OpenGL error: %d", static_cast<int>(code));
  } else {
    g_trelm_log.log("(Trelm) OpenGL error: 0 (no error)");
  }
}
