#pragma once
// What the library keeps of the driver's GL_VERSION, GL_VENDOR and
// GL_RENDERER texts, apart from the GL so that any text a driver may give
// can be tried.

enum { GLText_Size = 256 };                             // the vendor and renderer fields, terminator included

// The driver's answers to the library's text questions. A text the driver
// does not give is null; the integer query writes only what it answers.
struct GLTextAnswers {
    const char* (*versionText)();
    void (*versionIntegers)(int* major, int* minor);   // GL_MAJOR_VERSION, GL_MINOR_VERSION
    const char* (*vendorText)();
    const char* (*rendererText)();
};

struct GLVersionText {
    int major;
    int minor;
    bool askIntegers;                                   // 3.0 and later: GL_MAJOR/MINOR_VERSION decide
};

// Reads "2.1.2 Mesa ..." as 2.1; from "3" on only the major digit counts
// and the integer queries are to be asked.
GLVersionText parseGLVersionText(const char* text);

// Vendor kind after the GL_VENDOR text: only a kind the display adapters
// left at 0 is decided here (case-sensitive search).
int glVendorKind(int currentKind, const char* vendorText);

// The context's version; false, leaving both, without a version text.
bool readGLVersion(const GLTextAnswers& gl, int& major, int& minor);

// The vendor and renderer texts, "n.a." for one the driver does not give,
// and an open vendor kind decided; without a vendor text the renderer is not
// asked for. False when a text is missing.
bool readGLVendor(const GLTextAnswers& gl, char (&vendor)[GLText_Size], char (&renderer)[GLText_Size],
                  int& vendorKind);
