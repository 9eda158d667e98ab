// The object vexa3d_create_plugin makes in plugin_vexa3d_opencl_x64.dll.
#include "opencl_plugin_impl.h"

KOVA_PLUGIN_FACTORY(vexa3d::OpenCLPluginImpl)
