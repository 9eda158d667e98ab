// The renderer, the render window that owns the OpenGL context, the viewport
// record and the OpenGL extension list. Callers outside the library reach
// several Renderer and RenderWindow operations by virtual slot, so each
// class lists its slots in order and declares the gaps.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"

namespace vexa3d {

class GpuProgram;
struct TextureData;

// A rectangle of the window in pixels, origin at the lower-left corner.
struct VEXA3D_API Viewport {
  int x, y, width, height;
  Viewport() : x(0), y(0), width(0), height(0) {}
  void set(int x_, int y_, int width_, int height_) {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
  }
};

// What RenderWindow slot 21 points at: the WGL rendering context first.
struct GLContextData {
  void* hglrc;  // HGLRC
  void* hdc;    // HDC of the window
  int major;    // OpenGL version of the context
  int minor;
};

struct RenderWindowParams {
  int width = 640;
  int height = 480;
  const char* title = "vexa3d";
  bool visible = true;
  int gl_major = 4;  // requested context version
  int gl_minor = 5;
  bool compatibility_profile = true;
  int samples = 0;  // MSAA samples, 0 = none
};

// A top-level window with an OpenGL context current on the creating thread.
class VEXA3D_API RenderWindow {
 public:
  RenderWindow();
  virtual ~RenderWindow();                                    // slots 0, 1
  virtual bool create(const RenderWindowParams& params);      // 2
  virtual void destroy();                                     // 3
  virtual bool process_messages();                            // 4: false once closed
  virtual void swap_buffers();                                // 5
  virtual int get_width() const;                              // 6
  virtual int get_height() const;                             // 7
  virtual void* get_hwnd() const;                             // 8: HWND
  virtual void* get_dc() const;                               // 9: HDC
  virtual void set_title(const char* title);                  // 10
  virtual bool is_open() const;                               // 11
  virtual bool make_current();                                // 12
  virtual void show(bool visible);                            // 13
  virtual bool get_context_version(int* major, int* minor);   // 14
  virtual bool is_compatibility_profile() const;              // 15
  VEXA3D_RESERVED_SLOT(16);
  VEXA3D_RESERVED_SLOT(17);
  VEXA3D_RESERVED_SLOT(18);
  VEXA3D_RESERVED_SLOT(19);
  VEXA3D_RESERVED_SLOT(20);
  virtual const GLContextData* get_gl_context_data() const;  // 21

  // The last error of create(), or "".
  const char* get_error() const { return m_error; }

 private:
  RenderWindow(const RenderWindow&) = delete;
  RenderWindow& operator=(const RenderWindow&) = delete;
  struct Impl;
  Impl* m_impl;
  GLContextData m_context;
  char m_error[256];
};

// The names of the OpenGL extensions of a context (slots 16 and 20 fixed).
class VEXA3D_API ExtensionList {
 public:
  ExtensionList();
  virtual ~ExtensionList();                        // slots 0, 1
  virtual void clear();                            // 2
  virtual bool add(const char* name);              // 3: false for null or empty
  virtual bool contains(const char* name) const;   // 4
  VEXA3D_RESERVED_SLOT(5);
  VEXA3D_RESERVED_SLOT(6);
  VEXA3D_RESERVED_SLOT(7);
  VEXA3D_RESERVED_SLOT(8);
  VEXA3D_RESERVED_SLOT(9);
  VEXA3D_RESERVED_SLOT(10);
  VEXA3D_RESERVED_SLOT(11);
  VEXA3D_RESERVED_SLOT(12);
  VEXA3D_RESERVED_SLOT(13);
  VEXA3D_RESERVED_SLOT(14);
  VEXA3D_RESERVED_SLOT(15);
  virtual u64 get_count() const;                   // 16
  VEXA3D_RESERVED_SLOT(17);
  VEXA3D_RESERVED_SLOT(18);
  VEXA3D_RESERVED_SLOT(19);
  virtual const char* get_name(u64 index) const;   // 20: null past the end

 private:
  ExtensionList(const ExtensionList&) = delete;
  ExtensionList& operator=(const ExtensionList&) = delete;
  char** m_names;
  u64 m_count;
  u64 m_capacity;
};

// Codes of set_blend_factors (slot 84).
enum BLEND_FACTOR {
  BLEND_FACTOR_ZERO = 0,
  BLEND_FACTOR_ONE = 1,
  BLEND_FACTOR_SRC_ALPHA = 2,
  BLEND_FACTOR_DST_ALPHA = 3,
  BLEND_FACTOR_ONE_MINUS_DST_ALPHA = 4,
  BLEND_FACTOR_ONE_MINUS_SRC_ALPHA = 5,
  BLEND_FACTOR_DST_COLOR = 6,
  BLEND_FACTOR_ONE_MINUS_DST_COLOR = 7,
  BLEND_FACTOR_SRC_COLOR = 8,
  BLEND_FACTOR_ONE_MINUS_SRC_COLOR = 9,
};

// Draws into the current OpenGL context of one render window. Every call
// must come from the thread on which that context is current.
class VEXA3D_API Renderer {
 public:
  Renderer();
  virtual ~Renderer();                                               // slots 0, 1
  virtual bool init(RenderWindow* window);                           // 2: reads the context
  virtual void shutdown();                                           // 3
  virtual RenderWindow* get_render_window() const;                   // 4
  virtual void set_clear_color(float r, float g, float b, float a);  // 5
  virtual void clear(bool color, bool depth, bool stencil);          // 6
  virtual void set_viewport(int x, int y, int width, int height);    // 7
  virtual Viewport get_viewport() const;                             // 8
  virtual void swap_buffers();                                       // 9
  // Reads a block of the back buffer as RGBA bytes, rows bottom first.
  virtual bool read_pixels(int x, int y, int width, int height, u8* rgba);  // 10
  virtual void set_projection_matrix(const mat4& projection);        // 11
  virtual void set_view_matrix(const mat4& view);                    // 12
  virtual const mat4& get_projection_matrix() const;                 // 13
  virtual const mat4& get_view_matrix() const;                       // 14
  // Loads the projection and view into the fixed-function matrix stacks.
  virtual void load_fixed_function_matrices(const mat4& model);      // 15
  // The program that objects draw with (bound by GpuProgram::bind).
  virtual void set_current_gpu_program(GpuProgram* program);         // 16
  virtual GpuProgram* get_current_gpu_program() const;               // 17
  // Hands the model, view and projection of an object to the current
  // program's vexa3d_* matrices and to the fixed-function stacks.
  virtual void apply_object_matrices(const mat4& model);             // 18
  // Logs and clears pending OpenGL errors; true when there were none.
  virtual bool check_gl_error(const char* where);                    // 19
  VEXA3D_RESERVED_SLOT(20);
  VEXA3D_RESERVED_SLOT(21);
  VEXA3D_RESERVED_SLOT(22);
  VEXA3D_RESERVED_SLOT(23);
  VEXA3D_RESERVED_SLOT(24);
  VEXA3D_RESERVED_SLOT(25);
  VEXA3D_RESERVED_SLOT(26);
  VEXA3D_RESERVED_SLOT(27);
  VEXA3D_RESERVED_SLOT(28);
  VEXA3D_RESERVED_SLOT(29);
  virtual const char* get_gl_renderer() const;                       // 30: GL_RENDERER
  virtual const char* get_gl_vendor() const;                         // 31: GL_VENDOR
  virtual const char* get_glsl_version() const;                      // 32
  virtual ExtensionList* get_extension_list() const;                 // 33
  virtual const char* get_gl_version_string() const;                 // 34: GL_VERSION
  virtual bool get_gl_version(int* major, int* minor) const;         // 35
  VEXA3D_RESERVED_SLOT(36);
  VEXA3D_RESERVED_SLOT(37);
  VEXA3D_RESERVED_SLOT(38);
  VEXA3D_RESERVED_SLOT(39);
  VEXA3D_RESERVED_SLOT(40);
  VEXA3D_RESERVED_SLOT(41);
  VEXA3D_RESERVED_SLOT(42);
  VEXA3D_RESERVED_SLOT(43);
  VEXA3D_RESERVED_SLOT(44);
  VEXA3D_RESERVED_SLOT(45);
  VEXA3D_RESERVED_SLOT(46);
  VEXA3D_RESERVED_SLOT(47);
  VEXA3D_RESERVED_SLOT(48);
  VEXA3D_RESERVED_SLOT(49);
  VEXA3D_RESERVED_SLOT(50);
  VEXA3D_RESERVED_SLOT(51);
  // Values of the OpenGL limit named like its GL_ constant ("GL_MAX_TEXTURE_SIZE");
  // up to three values (the compute work-group limits have three), fourth
  // always 0. False and zeros for a name the renderer does not know.
  virtual bool get_gl_limit(const char* name, int* v0, int* v1, int* v2, int* v3);  // 52
  VEXA3D_RESERVED_SLOT(53);
  VEXA3D_RESERVED_SLOT(54);
  VEXA3D_RESERVED_SLOT(55);
  VEXA3D_RESERVED_SLOT(56);
  VEXA3D_RESERVED_SLOT(57);
  VEXA3D_RESERVED_SLOT(58);
  VEXA3D_RESERVED_SLOT(59);
  VEXA3D_RESERVED_SLOT(60);
  VEXA3D_RESERVED_SLOT(61);
  VEXA3D_RESERVED_SLOT(62);
  VEXA3D_RESERVED_SLOT(63);
  VEXA3D_RESERVED_SLOT(64);
  VEXA3D_RESERVED_SLOT(65);
  VEXA3D_RESERVED_SLOT(66);
  VEXA3D_RESERVED_SLOT(67);
  VEXA3D_RESERVED_SLOT(68);
  VEXA3D_RESERVED_SLOT(69);
  VEXA3D_RESERVED_SLOT(70);
  VEXA3D_RESERVED_SLOT(71);
  VEXA3D_RESERVED_SLOT(72);
  VEXA3D_RESERVED_SLOT(73);
  VEXA3D_RESERVED_SLOT(74);
  VEXA3D_RESERVED_SLOT(75);
  VEXA3D_RESERVED_SLOT(76);
  VEXA3D_RESERVED_SLOT(77);
  VEXA3D_RESERVED_SLOT(78);
  VEXA3D_RESERVED_SLOT(79);
  virtual void set_depth_test(bool on);                              // 80
  virtual void set_scissor_test(bool on);                            // 81
  virtual void set_depth_write(bool on);                             // 82
  virtual void set_blending(bool on);                                // 83
  virtual void set_blend_factors(int src, int dst);                  // 84: BLEND_FACTOR codes
  virtual void set_face_culling(bool on);                            // 85
  VEXA3D_RESERVED_SLOT(86);
  VEXA3D_RESERVED_SLOT(87);
  VEXA3D_RESERVED_SLOT(88);
  VEXA3D_RESERVED_SLOT(89);
  virtual void reset_polygon_mode();                                 // 90: filled, both faces
  VEXA3D_RESERVED_SLOT(91);
  VEXA3D_RESERVED_SLOT(92);
  VEXA3D_RESERVED_SLOT(93);
  VEXA3D_RESERVED_SLOT(94);
  VEXA3D_RESERVED_SLOT(95);
  VEXA3D_RESERVED_SLOT(96);
  VEXA3D_RESERVED_SLOT(97);
  VEXA3D_RESERVED_SLOT(98);
  VEXA3D_RESERVED_SLOT(99);
  VEXA3D_RESERVED_SLOT(100);
  VEXA3D_RESERVED_SLOT(101);
  VEXA3D_RESERVED_SLOT(102);
  VEXA3D_RESERVED_SLOT(103);
  VEXA3D_RESERVED_SLOT(104);
  VEXA3D_RESERVED_SLOT(105);
  VEXA3D_RESERVED_SLOT(106);
  VEXA3D_RESERVED_SLOT(107);
  VEXA3D_RESERVED_SLOT(108);
  VEXA3D_RESERVED_SLOT(109);
  VEXA3D_RESERVED_SLOT(110);
  VEXA3D_RESERVED_SLOT(111);
  VEXA3D_RESERVED_SLOT(112);
  VEXA3D_RESERVED_SLOT(113);
  VEXA3D_RESERVED_SLOT(114);
  VEXA3D_RESERVED_SLOT(115);
  VEXA3D_RESERVED_SLOT(116);
  // The render state of slots 117-119 is the OpenGL program in use:
  // 119 reads it (and remembers it), 118 sets it, 117 puts back what 119 read.
  virtual void restore_active_program();                             // 117
  virtual void set_active_program(u32 gl_program);                   // 118
  virtual u32 get_active_program();                                  // 119
  VEXA3D_RESERVED_SLOT(120);
  VEXA3D_RESERVED_SLOT(121);
  VEXA3D_RESERVED_SLOT(122);
  VEXA3D_RESERVED_SLOT(123);
  VEXA3D_RESERVED_SLOT(124);
  VEXA3D_RESERVED_SLOT(125);
  VEXA3D_RESERVED_SLOT(126);
  VEXA3D_RESERVED_SLOT(127);
  VEXA3D_RESERVED_SLOT(128);
  VEXA3D_RESERVED_SLOT(129);
  VEXA3D_RESERVED_SLOT(130);
  VEXA3D_RESERVED_SLOT(131);
  VEXA3D_RESERVED_SLOT(132);
  VEXA3D_RESERVED_SLOT(133);
  VEXA3D_RESERVED_SLOT(134);
  VEXA3D_RESERVED_SLOT(135);
  VEXA3D_RESERVED_SLOT(136);
  VEXA3D_RESERVED_SLOT(137);
  VEXA3D_RESERVED_SLOT(138);
  VEXA3D_RESERVED_SLOT(139);
  VEXA3D_RESERVED_SLOT(140);
  VEXA3D_RESERVED_SLOT(141);
  VEXA3D_RESERVED_SLOT(142);
  VEXA3D_RESERVED_SLOT(143);
  VEXA3D_RESERVED_SLOT(144);
  VEXA3D_RESERVED_SLOT(145);
  VEXA3D_RESERVED_SLOT(146);
  VEXA3D_RESERVED_SLOT(147);
  VEXA3D_RESERVED_SLOT(148);
  VEXA3D_RESERVED_SLOT(149);
  VEXA3D_RESERVED_SLOT(150);
  VEXA3D_RESERVED_SLOT(151);
  VEXA3D_RESERVED_SLOT(152);
  VEXA3D_RESERVED_SLOT(153);
  VEXA3D_RESERVED_SLOT(154);
  VEXA3D_RESERVED_SLOT(155);
  VEXA3D_RESERVED_SLOT(156);
  VEXA3D_RESERVED_SLOT(157);
  VEXA3D_RESERVED_SLOT(158);
  VEXA3D_RESERVED_SLOT(159);
  VEXA3D_RESERVED_SLOT(160);
  VEXA3D_RESERVED_SLOT(161);
  VEXA3D_RESERVED_SLOT(162);
  VEXA3D_RESERVED_SLOT(163);
  VEXA3D_RESERVED_SLOT(164);
  VEXA3D_RESERVED_SLOT(165);
  VEXA3D_RESERVED_SLOT(166);
  VEXA3D_RESERVED_SLOT(167);
  VEXA3D_RESERVED_SLOT(168);
  VEXA3D_RESERVED_SLOT(169);
  VEXA3D_RESERVED_SLOT(170);
  VEXA3D_RESERVED_SLOT(171);
  VEXA3D_RESERVED_SLOT(172);
  VEXA3D_RESERVED_SLOT(173);
  VEXA3D_RESERVED_SLOT(174);
  VEXA3D_RESERVED_SLOT(175);
  VEXA3D_RESERVED_SLOT(176);
  VEXA3D_RESERVED_SLOT(177);
  VEXA3D_RESERVED_SLOT(178);
  VEXA3D_RESERVED_SLOT(179);
  VEXA3D_RESERVED_SLOT(180);
  VEXA3D_RESERVED_SLOT(181);
  VEXA3D_RESERVED_SLOT(182);
  VEXA3D_RESERVED_SLOT(183);
  VEXA3D_RESERVED_SLOT(184);
  VEXA3D_RESERVED_SLOT(185);
  VEXA3D_RESERVED_SLOT(186);
  VEXA3D_RESERVED_SLOT(187);
  VEXA3D_RESERVED_SLOT(188);
  VEXA3D_RESERVED_SLOT(189);
  VEXA3D_RESERVED_SLOT(190);
  VEXA3D_RESERVED_SLOT(191);
  VEXA3D_RESERVED_SLOT(192);
  VEXA3D_RESERVED_SLOT(193);
  VEXA3D_RESERVED_SLOT(194);
  VEXA3D_RESERVED_SLOT(195);
  VEXA3D_RESERVED_SLOT(196);
  VEXA3D_RESERVED_SLOT(197);
  VEXA3D_RESERVED_SLOT(198);
  VEXA3D_RESERVED_SLOT(199);
  // Copies the texture's pixel buffer (TextureData::gl_pbo) into the texture.
  virtual bool update_texture_from_pixel_buffer(TextureData* texture, int x, int y, int width,
                                                int height, bool mipmaps);  // 200
  // Uploads pixels (PIXEL_FORMAT, rows bottom first) into the texture.
  virtual bool update_texture_pixels(TextureData* texture, int x, int y, int width, int height,
                                     int pixel_format, const void* pixels);  // 201
  VEXA3D_RESERVED_SLOT(202);
  VEXA3D_RESERVED_SLOT(203);
  VEXA3D_RESERVED_SLOT(204);
  VEXA3D_RESERVED_SLOT(205);
  VEXA3D_RESERVED_SLOT(206);
  VEXA3D_RESERVED_SLOT(207);
  VEXA3D_RESERVED_SLOT(208);
  VEXA3D_RESERVED_SLOT(209);
  VEXA3D_RESERVED_SLOT(210);
  VEXA3D_RESERVED_SLOT(211);
  VEXA3D_RESERVED_SLOT(212);
  VEXA3D_RESERVED_SLOT(213);
  VEXA3D_RESERVED_SLOT(214);
  VEXA3D_RESERVED_SLOT(215);
  VEXA3D_RESERVED_SLOT(216);
  VEXA3D_RESERVED_SLOT(217);
  VEXA3D_RESERVED_SLOT(218);
  VEXA3D_RESERVED_SLOT(219);
  VEXA3D_RESERVED_SLOT(220);
  VEXA3D_RESERVED_SLOT(221);
  VEXA3D_RESERVED_SLOT(222);
  VEXA3D_RESERVED_SLOT(223);
  VEXA3D_RESERVED_SLOT(224);
  VEXA3D_RESERVED_SLOT(225);
  VEXA3D_RESERVED_SLOT(226);
  virtual void finish();                                             // 227: glFinish

 private:
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  struct Impl;
  Impl* m_impl;
};

}  // namespace vexa3d
