#pragma once
// What the facade's source files share: the current capabilities and the
// record of a GPU index.

class HardwareCaps;
struct GpuInfo;

// The HardwareCaps of the current render window, null without one.
HardwareCaps* probixCurrentCaps();

// The record at GPU index i, null for a bad index or without a render window.
GpuInfo* probixGpuAt(int i);
