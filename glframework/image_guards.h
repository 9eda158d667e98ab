// Checks of image bytes before stb_image decodes them. NOTE: the decoder
// (Debian's stb_image 2.27) has faults that some files reach; each check
// refuses the files that reach one, and lets every other file through. What
// the decoder reads of memory it never wrote is zeroed instead (see
// stb_image_impl.cpp).
#pragma once

#include <cstddef>

// False when the bytes are a JPEG stream (the decoder's test: FF, any fill
// FFs, D8) holding a Huffman table (DHT segment) of more than 256 codes,
// which the decoder copies into arrays of 256 without adding the counts up
// first. The stream is walked as the decoder walks it: segments it reads
// whole are stepped over by their length, and everywhere else each FF is
// taken for a marker, as the decoder may.
bool Trelm_JpegHuffmanTablesFit(const unsigned char* data, size_t size);

// False for a PNM ("P5" grey, "P6" colour) that the decoder mishandles: a
// header number past the int range, which its reading overflows, or a grey
// image of 16 bits a sample, which it widens to RGB with its 8-bit converter
// and then reads as twice as long.
bool Trelm_PnmDecodesSafely(const unsigned char* data, size_t size);

// False for a PNG with a chunk longer than the bytes after its header: the
// decoder allocates an image data chunk's claimed length (up to 4 GB) before
// it finds the bytes missing. Such a file could not be decoded anyway.
bool Trelm_PngChunksFit(const unsigned char* data, size_t size);

// Every check above.
bool Trelm_DecoderTakesImage(const unsigned char* data, size_t size);
