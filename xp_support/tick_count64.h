// A 64-bit millisecond tick for both programs on every system they support.
// Windows XP's kernel32 has no GetTickCount64, yet the C++ runtime's thread
// library (winpthreads) calls it around its timed waits. The 32-bit programs
// link this file, which answers that call: kernel32's own GetTickCount64,
// looked up at run time, or on XP the 32-bit GetTickCount carried past its
// wrap every 49.7 days.
#pragma once

#include <windows.h>

#include <cstdint>

// The next value of a 64-bit tick whose last value is last, given a new
// 32-bit reading: steps forward by the reading's distance from last's low
// 32 bits, across a wrap too. A reading up to half the range behind last
// (one taken just before another thread's) leaves last as it is.
std::uint64_t extendTickCount(std::uint64_t last, std::uint32_t now);

// The wrapped 32-bit tick: milliseconds from the first call's GetTickCount
// reading on. Safe from any thread; it must be asked at least once every
// 24.8 days to see every wrap (the runtime asks around every timed wait).
std::uint64_t wrappedTickCount64();

// kernel32's GetTickCount64 where the system has it, else
// wrappedTickCount64.
ULONGLONG WINAPI tickCount64();
