#include "scene_test_support.h"

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app_platform.h"
#include "app_state.h"

namespace {

const char kClassName[] = "KovaSceneTestWindow";

std::atomic<int> g_boxes_shown{0};
std::string g_last_box_text;

int recordMessageBox(HWND, const char* text, const char*, UINT) {
  g_last_box_text = text ? text : "";
  ++g_boxes_shown;
  return IDOK;
}

struct ThreadWork {
  const std::function<void()>* work;
};

DWORD WINAPI renderThreadProc(LPVOID param) {
  const ThreadWork* w = static_cast<const ThreadWork*>(param);
  (*w->work)();
  return 0;
}

SceneBlob noBlob() { return SceneBlob{nullptr, 0}; }
const LogoMeshVertex* noVertices(unsigned int* count) {
  *count = 0;
  return nullptr;
}
const LogoMeshFace* noFaces(unsigned int* count) {
  *count = 0;
  return nullptr;
}

const LogoMeshVertex kPlateVertices[6] = {
    {-0.5f, -0.5f, 0.0f, 0, 0, 1, 0, 0}, {0.5f, -0.5f, 0.0f, 0, 0, 1, 1, 0},
    {0.5f, 0.5f, 0.0f, 0, 0, 1, 1, 1},   {0.5f, 0.5f, 0.0f, 0, 0, 1, 1, 1},
    {-0.5f, 0.5f, 0.0f, 0, 0, 1, 0, 1},  {-0.5f, -0.5f, 0.0f, 0, 0, 1, 0, 0},
};
const LogoMeshFace kPlateFaces[2] = {{0, 1, 2, 0}, {3, 4, 5, 0}};

const LogoMeshVertex* plateVertices(unsigned int* count) {
  *count = 6;
  return kPlateVertices;
}
const LogoMeshFace* plateFaces(unsigned int* count) {
  *count = 2;
  return kPlateFaces;
}

}  // namespace

SceneTestWindow::SceneTestWindow(int width, int height) {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // NOTE: a second registration fails harmlessly
  RECT r = {0, 0, width, height};
  // NOTE: hidden: under this Wine, destroying a visible window that held a
  // GL context takes two seconds; a hidden one renders and reads back alike.
  const DWORD style = WS_POPUP;
  AdjustWindowRect(&r, style, FALSE);
  m_hwnd = CreateWindowA(kClassName, "scene test", style, 0, 0, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

SceneTestWindow::~SceneTestWindow() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

void runOnRenderThread(const std::function<void()>& work) {
  ThreadWork w = {&work};
  HANDLE thread = CreateThread(nullptr, 0, renderThreadProc, &w, 0, nullptr);
  if (!thread) return;
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  CloseHandle(thread);
}

RgbImage readBackBuffer(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.bytes.resize(static_cast<size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.bytes.data());
  return image;
}

SceneTestState::SceneTestState() : m_saved_assets(g_scene_assets) {
  g_scene_assets = emptySceneAssets();
  g_app_platform.messageBox = recordMessageBox;
  g_boxes_shown = 0;
  g_last_box_text.clear();
  std::strcpy(g_app.msaa_mode, "Off");
  g_app.custom_bkg_img[0] = '\0';
  g_app.custom_fur_diffuse_map[0] = '\0';
  g_app.preserve_img_aspect_ratio = false;
  g_app.scanner_enabled = false;
  g_app.post_processing = true;
  g_app.benchmark_mode = false;
  g_app.benchmark_measuring = false;
  g_app.enable_osi = false;
  g_app.render_scene_enabled = true;
  g_app.vsync_disabled = true;
  g_app.elapsed_time = 0;
  g_app.seconds_per_tick = 0.001;
  g_app.microsecond_timer = false;
  g_app.gpu_load_limiter = false;
  g_app.gpu_load_limiter_delay_us = 0;
  g_app.threaded_artifact_scanning = false;
  g_app.quick_artifact_scanning = false;
  g_app.fur_test_dyn_bkg = false;
  g_app.toon = false;
  g_app.heavy_power_draw = false;
}

SceneTestState::~SceneTestState() {
  g_scene_assets = m_saved_assets;
  g_app_platform.messageBox = kWin32AppPlatform.messageBox;
}

int SceneTestState::shownBoxes() const { return g_boxes_shown; }

std::string SceneTestState::lastBoxText() const { return g_last_box_text; }

const SceneAssets& plateSceneAssets() {
  static const SceneAssets assets = {noBlob, noBlob, plateVertices, plateFaces};
  return assets;
}

const SceneAssets& emptySceneAssets() {
  static const SceneAssets assets = {noBlob, noBlob, noVertices, noFaces};
  return assets;
}

namespace {

std::vector<char> g_logo_file;

const LogoMeshVertex* logoFileVertices(unsigned int* count) {
  *count = kLogoMeshVertexCount;
  return reinterpret_cast<const LogoMeshVertex*>(g_logo_file.data());
}

const LogoMeshFace* logoFileFaces(unsigned int* count) {
  *count = kLogoMeshFaceCount;
  return reinterpret_cast<const LogoMeshFace*>(g_logo_file.data() +
                                               kLogoMeshVertexCount * sizeof(LogoMeshVertex));
}

}  // namespace

bool loadLogoFileSceneAssets(const char* path, SceneAssets* assets) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  g_logo_file.resize(kLogoMeshBytes);
  const size_t read = std::fread(g_logo_file.data(), 1, g_logo_file.size(), f);
  std::fclose(f);
  if (read != g_logo_file.size()) return false;
  *assets = SceneAssets{noBlob, noBlob, logoFileVertices, logoFileFaces};
  return true;
}
