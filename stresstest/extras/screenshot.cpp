#include "extras/screenshot.h"

#include "app_log.h"
#include "app_platform.h"
#include "app_state.h"
#include "extras/jpeg_bitmap.h"
#include "extras/screenshot_file.h"

#include <windows.h>
#include <GL/gl.h>

#include <vector>

namespace {

// The frame kept by captureScreenshotFrame; render thread only.
struct CapturedFrame {
    std::vector<uint8_t> pixels;   // BGR rows, bottom first, readbackStride apart
    int width = 0;
    int height = 0;
};
CapturedFrame g_captured;

// Reads the current viewport of `buffer` as blue, green, red at the default
// pack alignment of 4.
bool readFrame(GLenum buffer, CapturedFrame* frame)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0)
        return false;
    frame->pixels.assign(readbackStride(width) * static_cast<size_t>(height), 0);
    GLint previous_buffer = GL_BACK;
    GLint previous_alignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &previous_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previous_alignment);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(viewport[0], viewport[1], width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, frame->pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previous_alignment);
    glReadBuffer(static_cast<GLenum>(previous_buffer));
    glFlush();
    frame->width = width;
    frame->height = height;
    return glGetError() == GL_NO_ERROR;
}

bool saveFrame(const CapturedFrame& frame, const char* name)
{
    JpegBitmap* bitmap = bitmapFromReadback(frame.pixels.data(), frame.width, frame.height);
    if (!bitmap)
        return false;
    const bool saved = JpegBitmap_Save(bitmap, name);
    JpegBitmap_Unload(bitmap);
    return saved;
}

} // namespace

void captureScreenshotFrame()
{
    if (!g_app.screenshot_requested)
        return;
    if (!readFrame(GL_BACK, &g_captured))
        g_captured.width = g_captured.height = 0;
}

bool takeScreenshot()
{
    SYSTEMTIME now;
    g_app_platform.getLocalTime(&now);
    char name[kScreenshotNameSize];
    if (!formatScreenshotName(g_app.screenshots_folder.c_str(), now, name, sizeof(name))) {
        writeLog("Screenshot - the screenshots folder name is too long; no screenshot saved.");
        return false;
    }
    g_app.screenshot_file = name;

    CapturedFrame frame;
    frame.pixels.swap(g_captured.pixels);
    frame.width = g_captured.width;
    frame.height = g_captured.height;
    g_captured.width = g_captured.height = 0;
    // NOTE: a request that arrives between the frame's end and this call
    // finds no kept frame; the front buffer then holds that same frame.
    if (frame.width <= 0 && !readFrame(GL_FRONT, &frame)) {
        writeLog("Screenshot - unable to read the frame; %s not saved.", name);
        return false;
    }
    if (!saveFrame(frame, name)) {
        writeLog("Screenshot - unable to write %s (does the screenshots folder exist and can it be "
                 "written?).", name);
        return false;
    }
    return true;
}
