#include "screen_position.h"

#include <algorithm>
#include <cstdint>

namespace {

// NOTE: 64-bit, as a position from the options file may sit near INT_MAX
// and its far edge would not fit an int.
int64_t overlapLength(int64_t first_begin, int64_t first_end, int64_t second_begin, int64_t second_end)
{
    return std::max<int64_t>(0, std::min(first_end, second_end) - std::max(first_begin, second_begin));
}

bool holdsPiece(int64_t shown_width, int64_t shown_height, int64_t piece_width, int64_t piece_height)
{
    return shown_width >= piece_width && shown_height >= piece_height;
}

} // namespace

bool windowShowsAPieceOnOneWorkArea(int x, int y, int width, int height, int piece_long, int piece_short,
                                    const RECT* work_areas, int count)
{
    if (width <= 0 || height <= 0)
        return false;
    const int64_t right = static_cast<int64_t>(x) + width;
    const int64_t bottom = static_cast<int64_t>(y) + height;
    // A piece lying along the top or bottom edge, and one along a side.
    const int64_t wide_width = std::min(piece_long, width), wide_height = std::min(piece_short, height);
    const int64_t tall_width = std::min(piece_short, width), tall_height = std::min(piece_long, height);
    for (int i = 0; i < count; ++i) {
        const RECT& area = work_areas[i];
        const int64_t shown_width = overlapLength(x, right, area.left, area.right);
        const int64_t shown_height = overlapLength(y, bottom, area.top, area.bottom);
        if (shown_width <= 0 || shown_height <= 0)
            continue;
        if (holdsPiece(shown_width, shown_height, wide_width, wide_height) ||
            holdsPiece(shown_width, shown_height, tall_width, tall_height))
            return true;
    }
    return false;
}
