#include "scene_load.h"

#include <cstdio>

#include "kova_demo_fur.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"

std::string describeLoad(const cKOVADemo* scene) {
  char text[96] = "";
  if (auto tess = dynamic_cast<const cKOVADemoTess*>(scene)) {
    std::snprintf(text, sizeof(text), "levels %4.1f / %4.1f", tess->m_tess_level_outer.load(),
                  tess->m_tess_level_inner.load());
  } else if (auto donut = dynamic_cast<const cKOVADemoTessyFur*>(scene)) {
    std::snprintf(text, sizeof(text), "shells %3d, fur %.2f, levels %4.1f / %4.1f", donut->m_shell_count.load(),
                  donut->m_fur_length.load(), donut->m_tess_level_outer.load(), donut->m_tess_level_inner.load());
  } else if (auto fur = dynamic_cast<const cKOVADemoFur*>(scene)) {
    std::snprintf(text, sizeof(text), "shells %3d, fur %.2f", fur->m_shell_count.load(),
                  fur->m_fur_length.load());
  }
  return text;
}

int reduceToLowestLoad(cKOVADemo* scene) {
  int steps = 0;
  for (;;) {
    const std::string before = describeLoad(scene);
    scene->reduceLoad();
    if (describeLoad(scene) == before) return steps;
    ++steps;
  }
}
