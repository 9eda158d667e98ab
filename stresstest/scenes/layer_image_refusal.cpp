#include "layer_image_refusal.h"

#include "message_boxes.h"

bool refuseLayerImages(const char* scene_name, int size) {
  showError("(%s) Unable to allocate the fur layer images for %dx%d. Test startup failed.",
            scene_name, size, size);
  return false;
}
