/* Pulls every generated buffer file into the library's read-only data with
 * the assembler's .incbin: tens of megabytes as C arrays would take the
 * compiler minutes. The asset folder is on the assembler's include path.
 * For each row of buffer_table.inc: kova_buffer_<row> (the bytes) and
 * kova_buffer_<row>_size (their length, a 32-bit int). */

#define KOVA_INCBIN(label, file) \
  .section .rdata,"dr"; \
  .balign 16; \
  .globl label; \
  label:; \
  .incbin file; \
  label##_end:; \
  .balign 4; \
  .globl label##_size; \
  label##_size:; \
  .long label##_end - label

#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  KOVA_INCBIN(kova_buffer_##row, file)
#include "buffer_table.inc"

KOVA_INCBIN(kova_logo_mesh, "kova_logo.mesh")
