// The object vexa3d_create_plugin makes in plugin_vexa3d_physx3_x64.dll.
#include "physx3.h"

KOVA_PLUGIN_FACTORY(physx3::PhysX3)
