// A sanitizer-style check for tests that race two threads over one object:
// while armed, every block the program frees through operator delete is
// filled with kFreedByte (its last byte 0, so a text read from it ends) and
// kept instead of being handed back, so a late reader finds the pattern
// rather than whatever was allocated there next. A test program that links
// this file has its global operator delete replaced.
#pragma once

constexpr unsigned char kFreedByte = 0xFD;

void armFreedMemoryGuard();

// Stops keeping blocks and frees the kept ones: call it once no other
// thread can still read them.
void disarmFreedMemoryGuard();
