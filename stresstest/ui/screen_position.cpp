#include "screen_position.h"

#include <algorithm>
#include <cstdint>

namespace {

// NOTE: 64-bit, as a position from the options file may sit near INT_MAX
// and its far edge would not fit an int.
bool spansOverlap(int64_t first_begin, int64_t first_end, int64_t second_begin, int64_t second_end)
{
    return std::max(first_begin, second_begin) < std::min(first_end, second_end);
}

} // namespace

bool windowMeetsAWorkArea(int x, int y, int width, int height, const RECT* work_areas, int count)
{
    const int64_t right = static_cast<int64_t>(x) + width;
    const int64_t bottom = static_cast<int64_t>(y) + height;
    for (int i = 0; i < count; ++i) {
        const RECT& area = work_areas[i];
        if (spansOverlap(x, right, area.left, area.right) && spansOverlap(y, bottom, area.top, area.bottom))
            return true;
    }
    return false;
}
