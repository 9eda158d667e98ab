#include "glframework/gl_version_text.h"

#include <cstdio>

bool Trelm_ReadVersionPair(const char* text, int* major, int* minor) {
  return text && std::sscanf(text, "%d.%d", major, minor) == 2;
}

bool Trelm_ReadLeadingVersion(const char* text, int* major, int* minor) {
  const unsigned char* version = reinterpret_cast<const unsigned char*>(text);
  *major = version[0] - '0';
  if (*major >= 3) return true;
  // NOTE: the text is the driver's; its third character is read only when
  // the first two are there.
  *minor = (version[0] && version[1] && version[2]) ? version[2] - '0' : 0;
  return false;
}
