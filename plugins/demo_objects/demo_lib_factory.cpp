// The object vexa3d_create_plugin makes in scenepack_x64.dll.
#include "demo_lib.h"

KOVA_PLUGIN_FACTORY(DemoLib)
