// Bitmap text from a Windows font: drawn at once in window pixels
// (bitmap_font_win32_renderf) or gathered into a vertex buffer of textured
// quads and drawn later with a GPU program (the bm_* operations).
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/node.h"

namespace vexa3d {

class Texture;

class VEXA3D_API Font : public Object {
 public:
  Font();
  ~Font() override;
  int get_type() const override;
  void release_gpu_resources(Renderer* renderer) override;

  // Builds the glyphs (characters 32 to 255) of a Windows font face at a
  // height in pixels, for the window's context. False when the face cannot
  // be made.
  bool create_win32_bitmap_font(Renderer* renderer, RenderWindow* window, const char* face,
                                int height, bool bold);
  int get_height() const { return m_height; }

  // Draws text at once; (x, y) is the top-left of the line in window pixels
  // counted from the window's top. Programs are not used.
  void bitmap_font_win32_renderf(Renderer* renderer, RenderWindow* window, int x, int y, float r,
                                 float g, float b, float a, const char* format, ...);

  // Text gathered for the vertex buffer; (x, y) is the line's lower-left in
  // the units of the camera the buffer is drawn with (pixels for an
  // orthographic camera of the window's size), before the object's scale.
  void bm_draw_reset();
  void bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text);
  void bm_draw_text_2df(int x, int y, float r, float g, float b, float a, const char* format, ...);
  // Turns the gathered text into the vertex buffer; keep_text keeps the
  // gathered text for the next update (else it is reset).
  bool bm_update_vb(Renderer* renderer, bool keep_text);
  // Draws the buffer with the renderer's current program: glyph texture on
  // unit 0 (vexa3d_TexCoord0, alpha = coverage), colours in vexa3d_Color.
  void bm_render_vb(Renderer* renderer);
  Texture* get_glyph_texture() const { return m_glyphs; }

 private:
  struct Impl;
  Impl* m_impl;
  Texture* m_glyphs;
  int m_height;
};

}  // namespace vexa3d
