// Everything of the host engine library.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/core.h"
#include "vexa3d/font.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/graph2d.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/math.h"
#include "vexa3d/mesh.h"
#include "vexa3d/node.h"
#include "vexa3d/particle_system.h"
#include "vexa3d/plugin.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"
#include "vexa3d/vertex_pool.h"
