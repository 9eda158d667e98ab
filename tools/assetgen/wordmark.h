// The KOVA wordmark as a grid of square cells: the one shape from which the
// logo mesh, the logo texture, the skin and the icon are drawn.
#pragma once

namespace wordmark {

constexpr int kLetterWidth = 5;
constexpr int kLetterHeight = 7;
constexpr int kLetterGap = 1;
constexpr int kLetters = 4;
constexpr int kColumns = kLetters * kLetterWidth + (kLetters - 1) * kLetterGap;  // 23
constexpr int kRows = kLetterHeight;

// True when cell (column, row) of the wordmark is filled; row 0 is the top.
// Cells outside the grid are empty.
bool filled(int column, int row);

}  // namespace wordmark
