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

const char* glText(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

const char* indexedExtension(unsigned index) {
    return reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, index));
}

const char* extensionText() { return glText(GL_EXTENSIONS); }

}  // namespace

bool RenderWindow::_queryGLExtensions() {
    if (!caps)
        return false;
    PtrList& names = caps->extensionNames;
    GLint count = 0;
    if (glGetStringi)
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    const int glNamed = appendGLExtensionNames(names, count, glGetStringi ? indexedExtension : nullptr, extensionText);
    if (glNamed < 0)
        return false;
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
