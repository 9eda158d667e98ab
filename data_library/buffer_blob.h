// The generated buffer files, linked into the library as constant data.
#pragma once

struct DataBuffer {
  const char* key;
  const unsigned char* bytes;
  const int* size;  // NOTE: a pointer, so the table needs no code to initialise
};

// One entry per row of buffer_table.inc, in the table's order.
extern const DataBuffer kDataBuffers[];

// The logo mesh: vertex array directly followed by the face array.
extern "C" const unsigned char kova_logo_mesh[];
