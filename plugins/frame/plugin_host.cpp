/*
 * Holds one plug-in library through a four-state life cycle. load maps the DLL, takes the create
 * and destroy exports at ordinals 1 and 2 and makes the object. initialize, start, stop and
 * terminate move m_state forward and back, and unload unwinds whatever steps are still in effect
 * before destroying the object and freeing the library. Each step checks m_state first; a step
 * called out of order returns false with a warning and leaves the state unchanged. free_library is
 * where all five fields are reset, so a failed load and every unload end in State_Unloaded.
 * summarize_exports reads a mapped module's PE export directory.
 */
#include "plugin_host.h"

#include <windows.h>

#include <cstring>

#include "vexa3d/log_mgr.h"

namespace kova_host {

namespace {

vexa3d::LogMgr* host_log() { return vexa3d::LogMgr::get(); }

// MAKEINTRESOURCEA puts the ordinal in the low word of the name pointer, which GetProcAddress
// treats as an ordinal lookup; the result is null when the ordinal is absent.
template <class Fn>
Fn export_by_ordinal(HMODULE module, WORD ordinal) {
  // The detour through void* turns the FARPROC into the typed function pointer Fn.
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

PluginHost::PluginHost()
    : m_module(nullptr), m_create(nullptr), m_destroy(nullptr), m_plugin(nullptr),
      m_state(State_Unloaded) {}

PluginHost::~PluginHost() {
  // Skipping unload on an empty host keeps refuse() from logging a warning during destruction.
  if (m_state != State_Unloaded) unload();
}

// Always returns false, so callers can write `return refuse(...)` as their failure value.
bool PluginHost::refuse(const char* step, const char* reason) {
  host_log()->tracef_warning("host: %s refused: %s", step, reason);
  return false;
}

// Runs after the object is destroyed or before one was made, never with a live object; it clears
// all fields so the host can load again.
void PluginHost::free_library() {
  if (m_module != nullptr) FreeLibrary(static_cast<HMODULE>(m_module));
  m_module = nullptr;
  m_create = nullptr;
  m_destroy = nullptr;
  m_plugin = nullptr;
  m_state = State_Unloaded;
}

bool PluginHost::load(const char* path) {
  if (m_state != State_Unloaded) return refuse("load", "a plug-in is already loaded");
  if (path == nullptr || path[0] == '\0') return refuse("load", "no file name");
  // Holds MAX_PATH wide characters including the terminator.
  wchar_t wide[MAX_PATH];
  // Returns zero when the converted UTF-8 name and its terminator do not fit in the buffer, or
  // when conversion fails.
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH) == 0) {
    return refuse("load", "file name too long");
  }
  HMODULE module = LoadLibraryW(wide);
  if (module == nullptr) {
    host_log()->tracef_error("host: cannot load plug-in library %s (error %lu)", path, GetLastError());
    return false;
  }
  // Stored before the export checks so free_library unmaps the module on every later failure.
  m_module = module;
  m_create = export_by_ordinal<vexa3d_create_plugin_fn>(module, 1);
  m_destroy = export_by_ordinal<vexa3d_destroy_plugin_fn>(module, 2);
  // NOTE: any DLL has some ordinals 1 and 2; only the two named exports
  // sitting there make a plug-in.
  const bool named = m_create != nullptr && m_destroy != nullptr &&
                     reinterpret_cast<void*>(m_create) ==
                         reinterpret_cast<void*>(GetProcAddress(module, "vexa3d_create_plugin")) &&
                     reinterpret_cast<void*>(m_destroy) ==
                         reinterpret_cast<void*>(GetProcAddress(module, "vexa3d_destroy_plugin"));
  if (!named) {
    host_log()->tracef_error("host: %s is not a plug-in (no exports at ordinals 1 and 2)", path);
    free_library();
    return false;
  }
  // With a null object nothing exists to destroy, so only the library is freed.
  m_plugin = m_create();
  if (m_plugin == nullptr) {
    host_log()->tracef_error("host: %s made no plug-in object", path);
    free_library();
    return false;
  }
  m_state = State_Created;
  host_log()->tracef("host: loaded plug-in %s (id=%d) from %s", m_plugin->get_name(), m_plugin->getid(),
                path);
  return true;
}

bool PluginHost::initialize() {
  if (m_state == State_Unloaded) return refuse("initialize()", "no plug-in loaded");
  if (m_state != State_Created) return refuse("initialize()", "already initialized");
  // A failed plug-in initialize leaves the host in State_Created, so initialize can be called
  // again.
  if (!m_plugin->initialize()) {
    host_log()->tracef_error("host: initialize() of plug-in %s failed", m_plugin->get_name());
    return false;
  }
  m_state = State_Initialized;
  return true;
}

bool PluginHost::start() {
  if (m_state == State_Unloaded) return refuse("start()", "no plug-in loaded");
  if (m_state == State_Created) return refuse("start()", "not initialized");
  if (m_state == State_Started) return refuse("start()", "already started");
  if (!m_plugin->start()) {
    host_log()->tracef_error("host: start() of plug-in %s failed", m_plugin->get_name());
    return false;
  }
  m_state = State_Started;
  return true;
}

bool PluginHost::stop() {
  if (m_state != State_Started) return refuse("stop()", "not started");
  // The state falls back to State_Initialized whatever stop returns, so terminate and unload can
  // still follow.
  const bool ok = m_plugin->stop();
  m_state = State_Initialized;
  return ok;
}

bool PluginHost::terminate() {
  if (m_state == State_Unloaded || m_state == State_Created) {
    return refuse("terminate()", "not initialized");
  }
  if (m_state == State_Started) return refuse("terminate()", "still started (stop first)");
  const bool ok = m_plugin->terminate();
  // Back to State_Created even when the plug-in's terminate fails; the object can be initialized
  // again.
  m_state = State_Created;
  return ok;
}

bool PluginHost::require_operable(const char* operation) {
  if (m_state == State_Initialized || m_state == State_Started) return true;
  return refuse(operation != nullptr ? operation : "operation",
                m_state == State_Unloaded ? "no plug-in loaded" : "not initialized");
}

bool PluginHost::unload() {
  if (m_state == State_Unloaded) return refuse("unload", "no plug-in loaded");
  // Order matters: terminate refuses while started, so stop runs first. From State_Started the
  // chain goes Started, Initialized, Created; the return values of both steps are ignored here.
  if (m_state == State_Started) stop();
  if (m_state == State_Initialized) terminate();
  // The destroy export reports success as 1; any other value is logged, and the library is still
  // freed.
  const int destroyed = m_destroy(m_plugin);
  if (destroyed != 1) host_log()->tracef_error("host: vexa3d_destroy_plugin gave %d", destroyed);
  free_library();
  return destroyed == 1;
}

// `module` is the load base address, the same value an HMODULE holds. Returns false without
// reading further when the MZ or PE signature is missing or there is no export directory.
bool summarize_exports(void* module, ExportSummary* summary) {
  if (module == nullptr || summary == nullptr) return false;
  const BYTE* base = static_cast<const BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0 || dir.Size == 0) return false;
  const IMAGE_EXPORT_DIRECTORY* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  // Ordinals start at Base, so Base 1 with NumberOfFunctions 2 covers ordinals 1 and 2.
  summary->num_functions = exports->NumberOfFunctions;
  summary->num_names = exports->NumberOfNames;
  summary->ordinal_base = exports->Base;
  HMODULE handle = static_cast<HMODULE>(module);
  FARPROC by_ordinal_1 = GetProcAddress(handle, MAKEINTRESOURCEA(1));
  FARPROC by_ordinal_2 = GetProcAddress(handle, MAKEINTRESOURCEA(2));
  FARPROC create = GetProcAddress(handle, "vexa3d_create_plugin");
  FARPROC destroy = GetProcAddress(handle, "vexa3d_destroy_plugin");
  // A match needs the named export to exist and to resolve to the same address as the ordinal
  // lookup; two null lookups never count.
  summary->create_is_ordinal_1 = create != nullptr && create == by_ordinal_1;
  summary->destroy_is_ordinal_2 = destroy != nullptr && destroy == by_ordinal_2;
  return true;
}

}  // namespace kova_host
