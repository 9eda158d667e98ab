// The share of a resource in use, as a percent every display of it shows
// alike (text and gauge).
#pragma once

#include <cstdint>

// Held to 0..100: the driver's figures behind a share are read apart, and a
// free figure above its total made a share below zero. NaN gives 0.
inline float heldPercent(float percent) {
    if (!(percent > 0.0f))
        return 0.0f;
    return percent < 100.0f ? percent : 100.0f;
}

// The part of totalKB not free, as a held percent; totalKB is not 0.
// NOTE: in single precision, free x 100 first, then the share of the total:
// a float holds any 32-bit KB figure times 100 without overflow.
inline float memoryUsePercent(std::uint32_t totalKB, std::uint32_t freeKB) {
    return heldPercent(100.0f - static_cast<float>(freeKB) * 100.0f / static_cast<float>(totalKB));
}
