// Pulls every generated buffer file into the library's read-only data with
// the assembler's .incbin: tens of megabytes as C arrays would take the
// compiler minutes. KOVA_ASSET_DIR is the generated asset folder.
#include "buffer_blob.h"

#define KOVA_INCBIN(label, path)                  \
  __asm__(".pushsection .rdata,\"dr\"\n"          \
          ".balign 16\n"                          \
          ".globl " label "\n" label ":\n"        \
          ".incbin \"" KOVA_ASSET_DIR "/" path "\"\n" \
          label "_end:\n"                         \
          ".balign 4\n"                           \
          ".globl " label "_size\n" label "_size:\n" \
          ".long " label "_end - " label "\n"     \
          ".popsection\n")

#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  KOVA_INCBIN("kova_buffer_" #row, file);                                             \
  extern "C" const unsigned char kova_buffer_##row[];                                 \
  extern "C" const int kova_buffer_##row##_size;
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER

KOVA_INCBIN("kova_logo_mesh", "kova_logo.mesh");

const DataBuffer kDataBuffers[] = {
#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  {key, kova_buffer_##row, &kova_buffer_##row##_size},
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER
};

