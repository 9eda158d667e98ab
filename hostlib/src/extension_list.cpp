/*
 * A growable array of owned copies of name strings, searched linearly by exact match; its capacity
 * starts at 64 pointers and doubles whenever it is full.
 */
#include <cstdlib>
#include <cstring>

#include "vexa3d/renderer.h"

namespace vexa3d {

ExtensionList::ExtensionList() : m_names(nullptr), m_count(0), m_capacity(0) {}

ExtensionList::~ExtensionList() {
  clear();
  std::free(m_names);
}

void ExtensionList::clear() {
  // Frees each copy but keeps the pointer array for reuse; the destructor frees that array
  // afterwards.
  for (u64 i = 0; i < m_count; ++i) std::free(m_names[i]);
  m_count = 0;
}

bool ExtensionList::add(const char* name) {
  // Null and empty names are rejected; a name already present is stored again, not checked.
  if (name == nullptr || name[0] == '\0') return false;
  if (m_count == m_capacity) {
    const u64 capacity = m_capacity == 0 ? 64 : m_capacity * 2;
    char** grown = static_cast<char**>(std::realloc(m_names, capacity * sizeof(char*)));
    if (grown == nullptr) return false;
    m_names = grown;
    m_capacity = capacity;
  }
  const std::size_t length = std::strlen(name);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, name, length + 1);
  m_names[m_count++] = copy;
  return true;
}

bool ExtensionList::contains(const char* name) const {
  if (name == nullptr) return false;
  for (u64 i = 0; i < m_count; ++i) {
    if (std::strcmp(m_names[i], name) == 0) return true;
  }
  return false;
}

u64 ExtensionList::get_count() const { return m_count; }

const char* ExtensionList::get_name(u64 index) const {
  // An index past the end gives null rather than failing.
  return index < m_count ? m_names[index] : nullptr;
}

}  // namespace vexa3d
