// Lets a test play a process that has run out of address space: while a
// ceiling is set, operator new throws std::bad_alloc for any block larger
// than it. A test program that links this file has its global operator new
// replaced.
#pragma once

#include <cstddef>

// 0 takes the ceiling away.
void setAllocationCeiling(size_t bytes);
