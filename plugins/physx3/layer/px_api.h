// Everything the plug-in uses of the physics layer, in one include.
#pragma once

#include "px_extensions.h"
