// The share of a resource in use, as a percent every display of it shows
// alike (text and gauge).
#pragma once

#include <cstdint>

// Held to 0..100: the driver's figures behind a share are read apart, and a
// free figure above its total made a share below zero. NaN gives 0.
inline float heldPercent(double percent) {
    if (!(percent > 0.0))
        return 0.0f;
    return percent < 100.0 ? static_cast<float>(percent) : 100.0f;
}

// The part of totalKB not free, as a held percent; totalKB is not 0.
// NOTE: in double precision: free x 100 overflows 32 bits from 42 GB on.
inline float memoryUsePercent(std::uint32_t totalKB, std::uint32_t freeKB) {
    return heldPercent(100.0 - static_cast<double>(freeKB) * 100.0 / totalKB);
}
