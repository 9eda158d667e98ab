#include "extras/screenshot.h"

#include "app_log.h"
#include "app_platform.h"
#include "app_state.h"
#include "extras/jpeg_bitmap.h"
#include "extras/screenshot_file.h"
#include "extras/screenshots_folder.h"
#include "glframework/texture.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The frame kept by captureScreenshotFrame; render thread only.
struct CapturedFrame {
    std::unique_ptr<unsigned char[]> pixels;   // BGR rows, bottom first, readbackStride apart
    int width = 0;
    int height = 0;
    bool out_of_memory = false;    // the last frame asked for more than the process could have
};
CapturedFrame g_captured;

// NOTE: a huge test window can ask for more than a 32-bit process has left;
// the copy comes from the framework's pixel memory, which answers null then,
// and the render thread carries on without it.
bool makeRoomFor(CapturedFrame* frame, size_t bytes)
{
    frame->pixels.reset(g_texture_memory.allocate(bytes));
    if (!frame->pixels)
        return false;
    std::memset(frame->pixels.get(), 0, bytes);
    return true;
}

// Reads the current viewport of the back buffer as blue, green, red at the
// default pack alignment of 4.
bool readFrame(CapturedFrame* frame)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0)
        return false;
    frame->out_of_memory = !makeRoomFor(frame, readbackStride(width) * static_cast<size_t>(height));
    if (frame->out_of_memory) {
        frame->width = width;
        frame->height = height;
        return false;
    }
    // Errors the scene left pending are not this read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint previous_buffer = GL_BACK;
    GLint previous_alignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &previous_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previous_alignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(viewport[0], viewport[1], width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, frame->pixels.get());
    glPixelStorei(GL_PACK_ALIGNMENT, previous_alignment);
    glReadBuffer(static_cast<GLenum>(previous_buffer));
    glFlush();
    frame->width = width;
    frame->height = height;
    return glGetError() == GL_NO_ERROR;
}

bool saveFrame(const CapturedFrame& frame, const char* name)
{
    JpegBitmap* bitmap = bitmapFromReadback(frame.pixels.get(), frame.width, frame.height);
    if (!bitmap)
        return false;
    const bool saved = JpegBitmap_Save(bitmap, name);
    JpegBitmap_Unload(bitmap);
    return saved;
}

} // namespace

void captureScreenshotFrame()
{
    // Only this frame's copy may be saved: an older one is dropped.
    g_captured.out_of_memory = false;
    if (!g_app.screenshot_requested || (!readFrame(&g_captured) && !g_captured.out_of_memory))
        g_captured.width = g_captured.height = 0;
}

bool takeScreenshot()
{
    SYSTEMTIME now;
    g_app_platform.getLocalTime(&now);
    char name[kScreenshotNameSize];
    const std::string folder = readScreenshotsFolder(g_app);
    if (!formatScreenshotName(folder.c_str(), now, name, sizeof(name))) {
        writeLog("Screenshot - the screenshots folder name is too long; no screenshot saved.");
        return false;
    }
    g_app.screenshot_file = name;

    if (g_captured.out_of_memory) {
        writeLog("Screenshot - not enough memory for a %dx%d frame; no screenshot saved.", g_captured.width,
                 g_captured.height);
        g_captured.out_of_memory = false;
        g_captured.width = g_captured.height = 0;
        return false;
    }
    if (g_captured.width <= 0) {
        // NOTE: the front buffer is no substitute: Wine reads it as black
        // for windows it draws off screen.
        g_app.screenshot_requested = true;
        return false;
    }
    const bool saved = saveFrame(g_captured, name);
    g_captured.width = g_captured.height = 0;
    // Screenshots are rare: the copy is not kept between them.
    g_captured.pixels.reset();
    if (!saved) {
        writeLog("Screenshot - unable to write %s (does the screenshots folder exist and can it be "
                 "written?).", name);
        return false;
    }
    return true;
}
