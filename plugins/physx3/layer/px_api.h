// Everything the plug-in uses of the physics layer, in one include.
#pragma once

#include "px_cloth.h"
#include "px_extensions.h"
#include "px_joint.h"
#include "px_particles.h"
