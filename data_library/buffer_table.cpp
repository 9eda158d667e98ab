#include "buffer_blob.h"

#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  extern "C" const unsigned char kova_buffer_##row[];                                 \
  extern "C" const int kova_buffer_##row##_size;
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER

const DataBuffer kDataBuffers[] = {
#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  {key, kova_buffer_##row, &kova_buffer_##row##_size},
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER
};
