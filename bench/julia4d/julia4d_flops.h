// Floating-point operations of one Julia4D frame, counted by walking the
// kernel's ray march on the CPU with the same constants: every Julia
// iteration and every distance estimate is tallied and weighted with the
// operations the kernel's code performs for it.
#pragma once

#include <cstdint>

#include "rendering_config.h"

// The frame's operation count for the whole picture.
double julia4d_frame_flops(const RenderingConfig& config);
