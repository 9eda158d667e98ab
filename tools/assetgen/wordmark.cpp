/*
 * Tells whether a wordmark grid cell is filled by finding the letter glyph that holds the column
 * and reading that glyph's character.
 */
#include "wordmark.h"

namespace wordmark {

namespace {

// Letter cells, top row first; '#' is filled.
const char* const kGlyphs[kLetters][kLetterHeight] = {
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."},  // V
    {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"},  // A
};

}  // namespace

bool filled(int column, int row) {
  if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return false;
  const int pitch = kLetterWidth + kLetterGap;
  // With a pitch of 6, column 13 gives letter 2 (V) at x 1. Column 11 gives x 5, which is the gap
  // between letters.
  const int letter = column / pitch, x = column % pitch;
  if (x >= kLetterWidth) return false;
  return kGlyphs[letter][row][x] == '#';
}

}  // namespace wordmark
