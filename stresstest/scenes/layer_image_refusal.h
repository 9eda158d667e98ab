// The set-up failure of a fur scene whose layer images cannot be had: the
// sibling of the frame buffers' refusal, naming the layer image size.
#pragma once

// Shows and logs "(scene) Unable to allocate the fur layer images for
// SIZExSIZE. Test startup failed."; returns false, the set-up's result.
bool refuseLayerImages(const char* scene_name, int size);
