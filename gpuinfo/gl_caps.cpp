// What the driver reports through the library's hidden context.

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>

#include "extension_list.h"
#include "gl_facts.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "render_window.h"

namespace Probixnm {

namespace {

// NOTE: a guard against a driver count gone wild; drivers list a few hundred.
const GLint kMaxExtensions = 8192;

const char* glText(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

// Appends the names glGetStringi lists; returns how many are not WGL-named,
// or -1 when the driver gives no count.
int appendIndexedExtensions(PtrList& names) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (count <= 0)
        return -1;
    if (count > kMaxExtensions)
        count = kMaxExtensions;
    int appended = 0, wglNamed = 0;
    for (GLint k = 0; k < count; ++k) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, k));
        if (!name)
            continue;
        if (std::strncmp(name, "WGL", 3) == 0)
            ++wglNamed;
        appendExtensionName(names, name);
        ++appended;
    }
    return appended - wglNamed;
}

}  // namespace

bool RenderWindow::_queryGLExtensions() {
    if (!caps)
        return false;
    PtrList& names = caps->extensionNames;
    int glNamed = glGetStringi ? appendIndexedExtensions(names) : -1;
    if (glNamed < 0) {
        // NOTE: a context below 3.0 may still hand out glGetStringi but has
        // no extension count; the extension text then answers.
        const char* text = glText(GL_EXTENSIONS);
        if (!text)
            return false;
        glNamed = appendExtensionText(names, text, false);
    }
    caps->numGLExtensions = glNamed;
    if (wglGetExtensionsStringEXT)
        appendExtensionText(names, wglGetExtensionsStringEXT(), true);
    if (caps->deviceContext && wglGetExtensionsStringARB)
        appendExtensionText(names, wglGetExtensionsStringARB(caps->deviceContext), true);
    caps->numWGLExtensions = static_cast<int>(names.getCount()) - caps->numGLExtensions;
    return true;
}

bool RenderWindow::_queryGLVersion() {
    const char* text = glText(GL_VERSION);
    if (!caps || !text || !text[0])
        return false;
    const GLVersionText version = parseGLVersionText(text);
    GLint major = version.major;
    GLint minor = version.minor;
    if (version.askIntegers) {
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
    }
    caps->glMajor = major;
    caps->glMinor = minor;
    return true;
}

bool RenderWindow::_queryGLVendor() {
    if (!caps)
        return false;
    const char* vendor = glText(GL_VENDOR);
    if (!vendor) {
        copyText(caps->glVendor, sizeof caps->glVendor, "n.a.");
        return false;
    }
    copyText(caps->glVendor, sizeof caps->glVendor, vendor);
    caps->vendorKind = glVendorKind(caps->vendorKind, vendor);
    const char* renderer = glText(GL_RENDERER);
    copyText(caps->glRenderer, sizeof caps->glRenderer, renderer ? renderer : "n.a.");
    return renderer != nullptr;
}

bool RenderWindow::_queryGLCaps() {
    if (!caps)
        return false;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    caps->maxViewportSize = viewport[0];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps->maxTextureSize);
    return true;
}

}  // namespace Probixnm
