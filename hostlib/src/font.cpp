/*
 * Builds and draws text from a Windows GDI font in two ways. create_win32_bitmap_font makes 224
 * OpenGL display lists for codes 32 to 255 with wglUseFontBitmapsA, and also renders the same
 * glyphs into an RGBA atlas texture with a texture rectangle and advance per glyph.
 * bitmap_font_win32_renderf draws at once through the display lists at a window position. The bm_
 * functions instead gather textured quads per character, copy them into a draw buffer with
 * bm_update_vb and draw that buffer with bm_render_vb. Impl holds the lists, metrics, glyph table
 * and both vertex sets.
 */
#include "vexa3d/font.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gl_state.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/log_mgr.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"

namespace vexa3d {

namespace {

const int kFirstChar = 32;
const int kNumChars = 224;  // 32 to 255
const int kAtlasColumns = 16;
// 224 / 16 gives 14 rows of 16 cells.
const int kAtlasRows = kNumChars / kAtlasColumns;
const int kMaxText = 1024;
// The blanks of the ANSI set: space and no-break space.
const unsigned char kBlankCodes[] = {0x20, 0xA0};

struct Glyph {
  float u0, v0, u1, v1;  // texture rectangle
  int width;             // advance in pixels
};

}  // namespace

struct Font::Impl {
  // The list of a character code is list_base + (code - 32); 0 means no lists are built.
  GLuint list_base = 0;  // display lists of wglUseFontBitmaps
  int ascent = 0;
  // Indexed by code - kFirstChar, filled by render_atlas.
  Glyph glyphs[kNumChars] = {};
  int cell_height = 0;
  // These gather text until bm_update_vb copies them into the vb_ vectors, so new text can be
  // gathered without changing what bm_render_vb draws.
  std::vector<vec4> positions, colors, texcoords;  // gathered quads
  std::vector<vec4> vb_positions, vb_colors, vb_texcoords;  // the buffer drawn
};

Font::Font() : m_impl(new Impl()), m_glyphs(nullptr), m_height(0) {}

Font::~Font() { delete m_impl; }

int Font::get_type() const { return NODE_TYPE_FONT; }

void Font::release_gpu_resources(Renderer* renderer) {
  // Both the list range and the atlas are freed and zeroed, so the call can be repeated;
  // create_win32_bitmap_font relies on this at its start and on failure.
  if (m_impl->list_base != 0) glDeleteLists(m_impl->list_base, kNumChars);
  m_impl->list_base = 0;
  if (m_glyphs != nullptr) TextureMgr::get()->release_texture(renderer, m_glyphs, nullptr);
  m_glyphs = nullptr;
}

namespace {

// Draws the 224 glyphs into a white-on-black DIB and turns it into an RGBA
// image: white, alpha = coverage, rows bottom first.
bool render_atlas(HDC dc, HFONT font, int cell_w, int cell_h, Glyph* glyphs, Image* image) {
  // Cell size comes from the caller; cells of 18 by 22 pixels give a 288 by 308 atlas.
  const int width = cell_w * kAtlasColumns, height = cell_h * kAtlasRows;
  BITMAPINFO info;
  std::memset(&info, 0, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (mem == nullptr || bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (mem != nullptr) DeleteDC(mem);
    return false;
  }
  HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
  HGDIOBJ old_font = SelectObject(mem, font);
  // The DIB starts black, so every pixel no glyph touches ends with alpha 0.
  std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
  SetTextColor(mem, RGB(255, 255, 255));
  SetBkMode(mem, TRANSPARENT);
  for (int i = 0; i < kNumChars; ++i) {
    const int col = i % kAtlasColumns, row = i / kAtlasColumns;
    char c = static_cast<char>(kFirstChar + i);
    INT advance = 0;
    GetCharWidth32A(mem, static_cast<UINT>(kFirstChar + i), static_cast<UINT>(kFirstChar + i), &advance);
    // The advance is capped at cell_w - 1 so a glyph's rectangle never reaches into the next cell.
    if (advance > cell_w - 1) advance = cell_w - 1;
    TextOutA(mem, col * cell_w, row * cell_h, &c, 1);
    Glyph& g = glyphs[i];
    g.width = advance;
    g.u0 = static_cast<float>(col * cell_w) / width;
    g.u1 = static_cast<float>(col * cell_w + advance) / width;
    // Atlas row 0 is at the top of the DIB but the image is stored bottom first, so row r spans v
    // from (height - (r+1)*cell_h)/height to (height - r*cell_h)/height; row 0 with cell_h 22 and
    // height 308 spans 286/308 to 1.
    g.v1 = static_cast<float>(height - row * cell_h) / height;
    g.v0 = static_cast<float>(height - (row + 1) * cell_h) / height;
  }
  // Makes sure the GDI drawing has reached the DIB bits before they are read.
  GdiFlush();
  bool ok = image->create(static_cast<u32>(width), static_cast<u32>(height), 1, PIXEL_FORMAT_RGBA_U8, false);
  if (ok) {
    const u8* src = static_cast<const u8*>(bits);
    u8* dst = image->get_u8_ptr();
    for (int y = 0; y < height; ++y) {
      // Flips rows: DIB row height-1-y becomes image row y.
      const u8* src_row = src + static_cast<std::size_t>(height - 1 - y) * width * 4;
      u8* dst_row = dst + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        // Colour is forced to white so that the vertex colour alone sets the tint when the two are
        // multiplied.
        dst_row[x * 4 + 0] = dst_row[x * 4 + 1] = dst_row[x * 4 + 2] = 255;
        dst_row[x * 4 + 3] = src_row[x * 4 + 1];  // green channel = coverage
      }
    }
  }
  // The DC's original objects are put back before the bitmap and DC are deleted.
  SelectObject(mem, old_font);
  SelectObject(mem, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  return ok;
}

// NOTE: a blank has no glyph bitmap, and the glyph lists Wine builds for an
// empty glyph leave the raster position where it was, so every space of a
// text vanished there. Each blank's list is built again as an empty bitmap
// that moves the pen by the font's own width for it, as on Windows. The
// font must be selected into `dc`.
void advance_blanks(HDC dc, GLuint list_base) {
  static const GLubyte kNoPixels[4] = {0, 0, 0, 0};
  for (const unsigned char code : kBlankCodes) {
    const char text[1] = {static_cast<char>(code)};
    SIZE size = {0, 0};
    if (!GetTextExtentPoint32A(dc, text, 1, &size) || size.cx <= 0) continue;
    // Replaces the list wglUseFontBitmapsA built for this code, indexed the same way as code - 32.
    glNewList(list_base + (code - kFirstChar), GL_COMPILE);
    // A 1 by 1 all-zero bitmap draws nothing, while its x move of size.cx advances the raster
    // position by the blank's width.
    glBitmap(1, 1, 0, 0, static_cast<GLfloat>(size.cx), 0, kNoPixels);
    glEndList();
  }
}

}  // namespace

bool Font::create_win32_bitmap_font(Renderer* renderer, RenderWindow* window, const char* face,
                                    int height, bool bold) {
  // A window without a DC or a height outside 1 to 256 is rejected before anything is freed, so
  // the old font stays.
  if (window == nullptr || window->get_dc() == nullptr || height <= 0 || height > 256) return false;
  // Frees any previous lists and atlas so a Font can be rebuilt.
  release_gpu_resources(renderer);
  HDC dc = static_cast<HDC>(window->get_dc());
  // A negative height asks GDI to match the character height rather than the cell height; a null
  // face falls back to Arial.
  HFONT font = CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, face != nullptr ? face : "Arial");
  if (font == nullptr) return false;
  // The font has to be selected into the window DC for the metrics, wglUseFontBitmapsA and
  // advance_blanks; the old font is selected back before the atlas is drawn.
  HGDIOBJ old_font = SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  m_impl->ascent = metrics.tmAscent;
  m_impl->cell_height = metrics.tmHeight;
  // glGenLists returns 0 on failure, which makes ok false.
  m_impl->list_base = glGenLists(kNumChars);
  bool ok = m_impl->list_base != 0 &&
            wglUseFontBitmapsA(dc, kFirstChar, kNumChars, m_impl->list_base) == TRUE;
  if (ok) advance_blanks(dc, m_impl->list_base);
  SelectObject(dc, old_font);
  if (ok) {
    Texture* glyphs = TextureMgr::get()->create_texture();
    // Cells get 2 pixels of slack over the widest glyph and the line height; render_atlas selects
    // the font into its own memory DC. The chain stops at the first step that fails.
    ok = glyphs != nullptr && render_atlas(dc, font, metrics.tmMaxCharWidth + 2, metrics.tmHeight + 2,
                                           m_impl->glyphs, glyphs->get_image_ptr()) &&
         TextureMgr::get()->upload_to_renderer(renderer, glyphs, 0);
    if (glyphs != nullptr && !ok) glyphs->release(renderer, nullptr);
    // On any failure m_glyphs stays null, and the release below also drops the display lists, so
    // no half-built font remains.
    m_glyphs = ok ? glyphs : nullptr;
  }
  // The GDI font is only needed while building; the lists and the atlas keep what drawing needs.
  DeleteObject(font);
  if (!ok) {
    LogMgr::get()->tracef_error("Font: cannot build the bitmap font \"%s\" %d", face ? face : "", height);
    release_gpu_resources(renderer);
    return false;
  }
  m_height = height;
  return true;
}

void Font::bitmap_font_win32_renderf(Renderer*, RenderWindow* window, int x, int y, float r,
                                     float g, float b, float a, const char* format, ...) {
  if (window == nullptr || m_impl->list_base == 0 || format == nullptr) return;
  char text[kMaxText];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 characters is cut; n <= 0 means empty output or a format error.
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n <= 0) return;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  // NOTE: bitmaps go through the fragment stage; a bound program would
  // colour them, so the fixed pipeline draws them.
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glColor4f(r, g, b, a);
  // GL window coordinates start at the bottom, so y measured from the top is flipped and lowered
  // by the ascent to put the text's top at y: window height 600, y 10 and ascent 13 give raster y
  // 577.
  glWindowPos2i(x, window->get_height() - y - m_impl->ascent);
  std::vector<GLubyte> codes;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Codes below 32 have no list and are dropped; each kept code is an offset from list_base, set
    // by glListBase below.
    if (c >= kFirstChar) codes.push_back(static_cast<GLubyte>(c - kFirstChar));
  }
  glListBase(m_impl->list_base);
  glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
  // Puts back the depth test and the program that were active before the call.
  if (depth) glEnable(GL_DEPTH_TEST);
  glUseProgram(static_cast<GLuint>(program));
}

void Font::bm_draw_reset() {
  m_impl->positions.clear();
  m_impl->colors.clear();
  m_impl->texcoords.clear();
}

void Font::bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text) {
  if (text == nullptr || m_glyphs == nullptr) return;
  const vec4 color(r, g, b, a);
  float pen = static_cast<float>(x);
  // Each quad is one cell tall starting at y; the glyph's advance sets its width and moves the
  // pen.
  const float y0 = static_cast<float>(y), y1 = y0 + static_cast<float>(m_impl->cell_height);
  // At most kMaxText characters are read from one string, the same limit as the formatted
  // variant's buffer.
  for (const char* p = text; *p != '\0' && (p - text) < kMaxText; ++p) {
    const int c = static_cast<unsigned char>(*p);
    if (c < kFirstChar) continue;
    const Glyph& gl = m_impl->glyphs[c - kFirstChar];
    const float x0 = pen, x1 = pen + static_cast<float>(gl.width);
    // Two triangles, (x0,y0) (x1,y0) (x1,y1) and (x0,y0) (x1,y1) (x0,y1); the uvs follow the same
    // corner order, so the y0 edge takes v0, the lower edge of the cell in the atlas.
    const vec4 corners[6] = {vec4(x0, y0, 0, 1), vec4(x1, y0, 0, 1), vec4(x1, y1, 0, 1),
                             vec4(x0, y0, 0, 1), vec4(x1, y1, 0, 1), vec4(x0, y1, 0, 1)};
    const vec4 uvs[6] = {vec4(gl.u0, gl.v0, 0, 0), vec4(gl.u1, gl.v0, 0, 0), vec4(gl.u1, gl.v1, 0, 0),
                         vec4(gl.u0, gl.v0, 0, 0), vec4(gl.u1, gl.v1, 0, 0), vec4(gl.u0, gl.v1, 0, 0)};
    for (int k = 0; k < 6; ++k) {
      m_impl->positions.push_back(corners[k]);
      m_impl->texcoords.push_back(uvs[k]);
      m_impl->colors.push_back(color);
    }
    pen = x1;
  }
}

void Font::bm_draw_text_2df(int x, int y, float r, float g, float b, float a, const char* format, ...) {
  if (format == nullptr) return;
  char text[kMaxText];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n > 0) bm_draw_text_2d(x, y, r, g, b, a, text);
}

bool Font::bm_update_vb(Renderer*, bool keep_text) {
  // Copies rather than swaps, so with keep_text the gathered text stays and more can be added
  // before the next update.
  m_impl->vb_positions = m_impl->positions;
  m_impl->vb_colors = m_impl->colors;
  m_impl->vb_texcoords = m_impl->texcoords;
  if (!keep_text) bm_draw_reset();
  return true;
}

void Font::bm_render_vb(Renderer* renderer) {
  // Nothing is drawn until a font build has succeeded and bm_update_vb has copied at least one
  // glyph.
  if (renderer == nullptr || m_glyphs == nullptr || m_impl->vb_positions.empty()) return;
  m_glyphs->bind(renderer, 0);
  renderer->apply_object_matrices(get_model_matrix());
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  // With no program bound, the fixed pipeline is set to multiply the atlas by the vertex colours.
  if (program == 0) {
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  gl::VertexArrays arrays;
  // The vec4 vectors are passed as packed floats, matching the 16-byte strides that enable_arrays
  // uses.
  arrays.positions = &m_impl->vb_positions[0].x;
  arrays.colors = &m_impl->vb_colors[0].x;
  arrays.texcoords = &m_impl->vb_texcoords[0].x;
  gl::enable_arrays(arrays);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_impl->vb_positions.size()));
  gl::disable_arrays();
  // Texturing was enabled here only when no program was bound, so only then is it turned off.
  if (program == 0) glDisable(GL_TEXTURE_2D);
}

}  // namespace vexa3d
