/*
 * Tests cBitmapFont and cOutlineFont on a real 128×64 render context. Each test builds a font,
 * draws or measures, then reads the framebuffer or the GL and GDI state back. FlakyGlyphs takes
 * the place of g_trelm_wgl.useFontBitmapsW so that create's retry loop can be counted, and
 * TearDown puts the Win32 table back. SetUp clears to opaque black, so any pixel with a nonzero
 * colour is text. RightmostLitColumn and GdiTextWidth compare how far drawn text reaches with the
 * width GDI gives its blanks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "glframework/bitmap_font.h"
#include "glframework/outline_font.h"
#include "glframework/test_support.h"
#include "glframework/trelm_wgl.h"

namespace {

// Glyph building that fails a set number of times before passing through.
struct FlakyGlyphs {
  // Calls still to fail before they pass through; each test sets it before create, and 100
  // outlasts all eleven attempts.
  static int failures_left;
  static int calls;
  // Counts every call, failed ones included, so a test can check how many attempts create made.
  static BOOL WINAPI useFontBitmapsW(HDC dc, DWORD first, DWORD count, DWORD base) {
    ++calls;
    if (failures_left > 0) {
      --failures_left;
      return FALSE;
    }
    return kTrelmWin32Wgl.useFontBitmapsW(dc, first, count, base);
  }
};
// Static members are zero before any test sets them.
int FlakyGlyphs::failures_left;
int FlakyGlyphs::calls;

const int kWidth = 128;
const int kHeight = 64;

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Failing here skips the test body; TearDown still runs.
    ASSERT_TRUE(context.ok());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Runs even after a failed assertion, so a FlakyGlyphs swap never reaches a later test.
  void TearDown() override { g_trelm_wgl = kTrelmWin32Wgl; }

  // A member, so the context exists before SetUp makes its GL calls.
  TestRenderContext context{kWidth, kHeight};
};

TEST_F(FontTest, BitmapTextLightsPixelsAtItsPositionOnly) {
  cBitmapFont font;
  font.setViewport(0, 0, kWidth, kHeight);
  ASSERT_TRUE(font.create(context.dc(), 16, "Arial"));
  int origin_x = 0, origin_y = 0;
  // Worked: window_x = 0 + 10 − 1 = 9 and window_y = 0 + 64 − 16 − 20 − 1 = 27, since the font
  // height is 16.
  Trelm_BitmapTextOrigin(font, 10, 20, &origin_x, &origin_y);
  EXPECT_EQ(origin_x, 9);
  EXPECT_EQ(origin_y, 27);

  // Draws "H1" in pure red, so a lit pixel with green in it would mean something else drew.
  font.print(10, 20, 1.0f, 0.0f, 0.0f, 1.0f, "H%d", 1);
  std::vector<unsigned char> frame(kWidth * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows come back bottom-up, so y here is window y upward, the same axis as origin_y.
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  int lit = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = &frame[(y * kWidth + x) * 4];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      ++lit;
      EXPECT_EQ(p[1], 0) << "text is red only";
      // Two glyphs of height 16 from the baseline at the origin.
      EXPECT_TRUE(x >= origin_x && x < origin_x + 32 && y >= origin_y - 5 &&
                  y < origin_y + 16)
          << "lit pixel at " << x << "," << y;
    }
  }
  // More than 20 lit pixels shows the glyphs were actually drawn and not just kept in bounds.
  EXPECT_GT(lit, 20);
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // print always ends by setting the colour to white.
  EXPECT_EQ(colour[1], 1.0f);  // white again after the text
}

// The rightmost lit column of the frame, or -1.
int RightmostLitColumn() {
  std::vector<unsigned char> frame(kWidth * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  int rightmost = -1;
  for (int y = 0; y < kHeight; ++y) {
    // Starts each row just past the best column found so far, because only a column further right
    // can raise it; only the red byte is tested.
    for (int x = rightmost + 1; x < kWidth; ++x) {
      if (frame[(y * kWidth + x) * 4] != 0) rightmost = x;
    }
  }
  return rightmost;
}

// The width GDI gives a text in the font the bitmap font asks for.
int GdiTextWidth(HDC dc, int height, const char* text) {
  // The same shared font call the bitmap font uses, so both widths come from one GDI font; the
  // DC's earlier font is selected back before deletion.
  HFONT font = Trelm_CreateFont(height, "Arial");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
  SelectObject(dc, previous);
  DeleteObject(font);
  return size.cx;
}

// Each blank moves the pen by the font's own width for it: the text after
// it is drawn that much further right.
TEST_F(FontTest, BlanksMoveTheTextOnByTheirWidth) {
  cBitmapFont font;
  font.setViewport(0, 0, kWidth, kHeight);
  ASSERT_TRUE(font.create(context.dc(), 16, "Arial"));
  // "AB" sets the baseline reach; a blank between A and B should push B right by exactly the
  // blank's width.
  font.print(4, 20, 1, 1, 1, 1, "%s", "AB");
  const int without = RightmostLitColumn();
  const struct {
    const char* text;
    const char* blanks;
  } cases[] = {{"A B", " "}, {"A  B", "  "}, {"A\xA0" "B", "\xA0"}};
  for (const auto& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    font.print(4, 20, 1, 1, 1, 1, "%s", c.text);
    const int blank_width = GdiTextWidth(context.dc(), 16, c.blanks);
    // Above 1 so that a blank that moved nothing could not pass within the one-pixel tolerance
    // below.
    ASSERT_GT(blank_width, 1);
    EXPECT_NEAR(RightmostLitColumn() - without, blank_width, 1) << c.text;
  }
}

TEST_F(FontTest, NullFormatDrawsNothingAndKeepsTheColour) {
  cBitmapFont font;
  font.setViewport(0, 0, kWidth, kHeight);
  ASSERT_TRUE(font.create(context.dc(), 16, "Arial"));
  // A colour of its own: a null format returns before print touches any GL state, so this colour
  // must survive.
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  font.print(10, 20, 1, 1, 1, 1, nullptr);
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_EQ(ReadPixel(12, 30).r, 0);
}

TEST_F(FontTest, BitmapGlyphBuildingIsRetriedElevenTimesInAll) {
  // Installed before either create; TearDown restores the real entry.
  g_trelm_wgl.useFontBitmapsW = FlakyGlyphs::useFontBitmapsW;
  FlakyGlyphs::failures_left = 2;
  FlakyGlyphs::calls = 0;
  cBitmapFont font;
  EXPECT_TRUE(font.create(context.dc(), 16, "Arial"));
  // Two failures and then one pass make three calls.
  EXPECT_EQ(FlakyGlyphs::calls, 3);
  EXPECT_NE(font.m_list_base, 0u);

  LogCapture log;
  FlakyGlyphs::failures_left = 100;
  FlakyGlyphs::calls = 0;
  cBitmapFont failing;
  EXPECT_FALSE(failing.create(context.dc(), 16, "Arial"));
  // kAttempts caps the loop at eleven calls; after that create deletes its 256 lists and zeroes
  // the base.
  EXPECT_EQ(FlakyGlyphs::calls, 11);
  EXPECT_EQ(failing.m_list_base, 0u);
  EXPECT_TRUE(log.contains("Unable to create a wgl font. Very strange..."));
  // A null face name returns false before any list is generated or font made.
  EXPECT_FALSE(failing.create(context.dc(), 16, nullptr));
}

// A font whose glyphs could not be built has no lists of its own; list
// names counted from 0 would be another font's glyphs in the same context.
TEST_F(FontTest, AFontWithoutGlyphListsDrawsNothing) {
  cBitmapFont working;
  working.setViewport(0, 0, kWidth, kHeight);
  ASSERT_TRUE(working.create(context.dc(), 16, "Arial"));
  // Worked: with base 0, glListBase(0) would make 'W' (87) call list 87, which lies inside
  // working's lists when its base is at most 87.
  ASSERT_LE(working.m_list_base, static_cast<GLuint>('W')) << "'W' names one of its lists";

  g_trelm_wgl.useFontBitmapsW = FlakyGlyphs::useFontBitmapsW;
  FlakyGlyphs::failures_left = 100;
  cBitmapFont failed;
  failed.setViewport(0, 0, kWidth, kHeight);
  ASSERT_FALSE(failed.create(context.dc(), 16, "Arial"));
  failed.print(10, 20, 1, 1, 1, 1, "%s", "WWWW");
  // −1 means no pixel lit: the failed font skipped glCallLists instead of drawing working's
  // glyphs.
  EXPECT_EQ(RightmostLitColumn(), -1);
}

TEST_F(FontTest, DestroyDeletesTheGdiFonts) {
  cBitmapFont bitmap;
  ASSERT_TRUE(bitmap.create(context.dc(), 16, "Arial"));
  const HFONT bitmap_font = bitmap.m_hfont;
  ASSERT_EQ(GetObjectType(bitmap_font), static_cast<DWORD>(OBJ_FONT));
  bitmap.destroy();
  // GetObjectType gives 0 once the HFONT is deleted.
  EXPECT_EQ(GetObjectType(bitmap_font), 0u);

  // The outline font is expected to keep its font selected while it lives and to restore this one
  // on destroy.
  const HGDIOBJ before = GetCurrentObject(context.dc(), OBJ_FONT);
  cOutlineFont outline;
  outline.create(context.dc(), "Arial", 0.2f);
  const HFONT outline_font = outline.m_hfont;
  EXPECT_EQ(GetCurrentObject(context.dc(), OBJ_FONT), outline_font);
  outline.destroy();
  EXPECT_EQ(GetCurrentObject(context.dc(), OBJ_FONT), before);
  EXPECT_EQ(GetObjectType(outline_font), 0u);
  outline.destroy();  // twice without harm
}

TEST_F(FontTest, OutlineTextWidthSumsCellAdvances) {
  cOutlineFont font;
  ASSERT_TRUE(font.create(context.dc(), "Arial", 0.2f));
  // Metrics are indexed by character code, so 'A' reads entry 65.
  const float a = font.m_glyph_metrics['A'].gmfCellIncX;
  const float b = font.m_glyph_metrics['B'].gmfCellIncX;
  ASSERT_GT(a, 0.0f);
  // "A%c" with 'B' formats to "AB", whose width is the sum of both cell advances.
  EXPECT_FLOAT_EQ(font.getTextWidth("A%c", 'B'), a + b);
  EXPECT_EQ(font.getTextWidth(nullptr), 0.0f);
  EXPECT_EQ(font.getTextWidth("%s", ""), 0.0f);
  EXPECT_FLOAT_EQ(font.getTextWidth("A\xFF"), a);  // code 255 has no glyph
  EXPECT_FLOAT_EQ(font.getTextWidth("\xE9"), font.m_glyph_metrics[0xE9].gmfCellIncX);
  EXPECT_GT(font.m_glyph_metrics[0xE9].gmfCellIncX, 0.0f);
}

}  // namespace
