// The load a scene's load-limiter steps lower, as printable text: two steps
// that leave the same text changed nothing.
#pragma once

#include <string>

class cKOVADemo;

std::string describeLoad(const cKOVADemo* scene);

// Takes load-limiter steps until one changes nothing; returns how many
// changed something.
int reduceToLowestLoad(cKOVADemo* scene);
