// What the driver reports through the library's hidden context.

#include <GL/glew.h>
#include <GL/wglew.h>

#include "extension_list.h"
#include "gl_texts.h"
#include "gpu_info.h"
#include "hardware_caps.h"
#include "render_window.h"

namespace Probixnm {

namespace {

// Casts glGetString's unsigned-byte result to char text; every helper here reads the context
// current on the calling thread.
const char* glText(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

const char* indexedExtension(unsigned index) {
    return reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, index));
}

const char* extensionText() { return glText(GL_EXTENSIONS); }

const char* versionText() { return glText(GL_VERSION); }
const char* vendorText() { return glText(GL_VENDOR); }
const char* rendererText() { return glText(GL_RENDERER); }

void versionIntegers(int* major, int* minor) {
    glGetIntegerv(GL_MAJOR_VERSION, major);
    glGetIntegerv(GL_MINOR_VERSION, minor);
}

// Binds the live getters in the order GLTextAnswers declares them, so readGLVersion and
// readGLVendor read the driver here and played answers in tests.
const GLTextAnswers kDriverTexts = {versionText, versionIntegers, vendorText, rendererText};

}  // namespace

bool RenderWindow::_queryGLExtensions() {
    // Each query method answers false without caps, before any GL call.
    if (!caps)
        return false;
    PtrList& names = caps->extensionNames;
    // Stays 0 when glGetStringi is not loaded, and the indexed reader passed below is then null,
    // so only the single extension text is offered.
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
    // The WGL count is whatever the list holds past the GL names, so it covers both WGL queries
    // together.
    caps->numWGLExtensions = static_cast<int>(names.getCount()) - caps->numGLExtensions;
    return true;
}

bool RenderWindow::_queryGLVersion() {
    return caps && readGLVersion(kDriverTexts, caps->glMajor, caps->glMinor);
}

bool RenderWindow::_queryGLVendor() {
    return caps && readGLVendor(kDriverTexts, caps->glVendor, caps->glRenderer, caps->vendorKind);
}

bool RenderWindow::_queryGLCaps() {
    if (!caps)
        return false;
    // GL_MAX_VIEWPORT_DIMS writes two integers, width then height; only the width is kept, and the
    // zeros stand if the query writes nothing.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    caps->maxViewportSize = viewport[0];
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps->maxTextureSize);
    return true;
}

}  // namespace Probixnm
