// cKOVADemo: base class of the OpenGL test scenes. It owns what every scene
// needs besides its own test object: the render window and context, the
// artifact scanner, the render target and post pass, the background image,
// the overlay's resources, the camera and projection, and the logo mesh.
//
// The render thread creates one scene per test, calls init, then frame once
// per frame, then terminate, then deletes it. Everything runs on that thread
// except reduceLoad, which the GPU monitoring thread's load limiter calls.
#pragma once

#include <windows.h>

#include "glframework/mesh.h"

class Trelm_RenderWindow;
class cArtifactScanner;
class cBitmapFont;
class cGpuShader;
class cRenderTarget;
class cScreenQuad;
class cTexture;

class cKOVADemo {
 public:
  cKOVADemo();
  cKOVADemo(const cKOVADemo&) = delete;
  cKOVADemo& operator=(const cKOVADemo&) = delete;

  // The thirteen operations keep this order: scenes override 6, 7, 8, 12.
  virtual bool init(HWND window, int width, int height);
  virtual void terminate();
  virtual bool frame(double dt);
  virtual bool update(double dt);
  virtual bool render(double dt);
  virtual bool initCommon();
  virtual bool initScene();
  virtual bool terminateScene();
  virtual bool renderScene(double dt);
  virtual void drawProgressBar(float length, float y, bool warming_up);
  virtual bool present();
  virtual void reservedHook();
  virtual void reduceLoad();
  // NOTE: owners delete scenes through this base; the destructor releases
  // nothing (terminate does), it only makes that deletion well defined.
  virtual ~cKOVADemo();

  // Destroys and deletes a program and clears the pointer.
  void deleteGpuShader(cGpuShader*& shader);

  int m_scan_interval;  // timer units
  HWND m_window;
  int m_width;
  int m_height;
  int m_gl_level;  // 2 or 4
  bool m_initialized;
  char m_name[128];
  Trelm_RenderWindow* m_render_window;
  cArtifactScanner* m_scanner;
  unsigned int m_last_scan_time;  // elapsed_time of the last scan check
  MeshDrawOptions m_post_draw_options;
  cGpuShader* m_post_shader;
  cRenderTarget* m_render_target;
  cMesh* m_post_quad;
  cTexture* m_background_texture;
  cScreenQuad* m_background_quad;
  cScreenQuad* m_overlay_quad;
  cGpuShader* m_color_shader;
  cBitmapFont* m_font;
  cMesh* m_logo_mesh;
  float m_ortho_matrix[16];
  float m_projection_matrix[16];
  float m_view_matrix[16];
  float m_camera_position[4];
  float m_model_matrix[16];
  float m_model_view_matrix[16];
  float m_model_view_projection_matrix[16];
  bool m_matrices_dirty;

 protected:
  // Loads an image file, else the embedded one, as a texture with linear
  // filtering and the given anisotropy; null when neither gives a texture.
  // `changed` is set while the file is read and cleared after.
  // Links (and binds) a program; on failure shows `failure_format` with the
  // scene name and the info log, deletes the program and returns false.
  bool linkProgram(cGpuShader*& program, const char* failure_format);

  static cTexture* loadImageTexture(const char* path, bool* changed, const void* fallback,
                                    size_t fallback_size, float anisotropy);

 private:
  void drawBackground();
  void postProcess();
  void scanIfDue();
  void waitForLoadLimiter();
  bool createColorShader();
  bool createRenderTarget();
  bool createPostShader();
  bool initScanner();
  bool refuseFrameBuffers();
  void loadLogoMesh();
};

// The live scene, set and cleared by the render thread; other threads test
// it for null first.
extern cKOVADemo* g_current_demo;

// Sets the live scene's scan interval from milliseconds (scaled when the
// microsecond timer is in use); nothing without a live scene.
void setScanInterval(float interval_ms);

// The on-screen information is drawn by a painter the application installs;
// the scene calls it after the post pass, straight into the window, while a
// stress test runs with it enabled. Null draws nothing.
typedef void (*OnScreenInfoPainter)(cKOVADemo& demo);
void setOnScreenInfoPainter(OnScreenInfoPainter painter);

// Called with the scene's context current when a frame is complete in the
// back buffer, just before the swap (after which its content is undefined).
// Null calls nothing.
typedef void (*FrameCompleteHook)();
void setFrameCompleteHook(FrameCompleteHook hook);
