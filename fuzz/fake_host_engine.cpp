// What the physics plug-in links against from the host engine library, for
// the fuzz build: ids, aligned blocks, a logger that formats every line and
// keeps none, and the node classes whose records the host hands over (mesh
// and vertex pool) without their drawing. Record accessors answer as the
// host's do: nothing past the end.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/mesh.h"
#include "vexa3d/vertex_pool.h"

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

Node::Node() : m_id(GenId()) {}
Node::~Node() {}
int Node::get_type() const { return NODE_TYPE_NODE; }
void Node::release_gpu_resources(Renderer*) {}
bool Node::build(Node*) { return true; }
bool Node::render(Renderer*, Node*) { return true; }
void* Node::operator new(std::size_t size) noexcept { return std::malloc(size); }
void Node::operator delete(void* block) { std::free(block); }

Object::Object() : m_program(nullptr) {}
Object::~Object() {}
int Object::get_type() const { return NODE_TYPE_OBJECT; }

Mesh::Mesh() : m_extra_vertices(0), m_bound_program(nullptr) {}
Mesh::~Mesh() {}
int Mesh::get_type() const { return NODE_TYPE_MESH; }
void Mesh::release_gpu_resources(Renderer*) {}
bool Mesh::build(Node*) { return m_data.get_num_vertices() > 0; }
bool Mesh::render(Renderer*, Node*) { return true; }

VertexPool::VertexPool() { std::memset(&m_data, 0, sizeof m_data); }
VertexPool::~VertexPool() { free_arrays(); }
int VertexPool::get_type() const { return NODE_TYPE_VERTEX_POOL; }
bool VertexPool::render(Renderer*, Node*) { return true; }

void VertexPool::free_arrays() {
  std::free(m_data.positions);
  std::free(m_data.colors);
  std::memset(&m_data, 0, sizeof m_data);
}

bool VertexPool::create(u64 size) {
  free_arrays();
  m_data.positions = static_cast<vec3*>(std::calloc(size, sizeof(vec3)));
  m_data.colors = static_cast<vec4*>(std::calloc(size, sizeof(vec4)));
  if (!m_data.positions || !m_data.colors) {
    free_arrays();
    return false;
  }
  m_data.size = m_data.capacity = size;
  m_data.positions_plain = 1;
  return true;
}

vec4 VertexPool::get_vertex_position(u64 index) const {
  if (index >= m_data.size) return vec4();
  const vec3& p = m_data.positions[index];
  return vec4(p.x, p.y, p.z, 1.0f);
}

void VertexPool::set_vertex_position(u64 index, const vec4& position) {
  if (index >= m_data.size) return;
  m_data.positions[index] = vec3(position.x, position.y, position.z);
  m_data.positions_changed = 1;
}

void VertexPool::set_vertex_color(u64 index, const vec4& color) {
  if (index < m_data.size) m_data.colors[index] = color;
}

}  // namespace vexa3d
