/*
 * Turns the driver's version, vendor and renderer texts into numbers, field copies and a vendor
 * kind. The driver is reached only through GLTextAnswers, so any text can be played in.
 */
#include "gl_texts.h"

#include <cstring>

#include "gpu_info.h"
#include "hardware_caps.h"

GLVersionText parseGLVersionText(const char* text) {
    GLVersionText version{0, 0, false};
    if (!text || !text[0])
        return version;
    // No digit check: the first character minus '0' is the major. "2.1.2" gives 2.1, and "2" alone
    // gives 2.0 because text[2] is read only when text[1] is there.
    version.major = text[0] - '0';
    if (text[0] < '3') {
        if (text[1] && text[2])
            version.minor = text[2] - '0';
    } else {
        version.askIntegers = true;
    }
    return version;
}

int glVendorKind(int currentKind, const char* vendorText) {
    if (currentKind != VendorKind_None || !vendorText)
        return currentKind;
    // Checked in this order and the first match wins; a null text or an already-set kind returns
    // the kind unchanged.
    if (std::strstr(vendorText, "NVIDIA")) return VendorKind_Nvidia;
    if (std::strstr(vendorText, "ATI")) return VendorKind_Amd;
    if (std::strstr(vendorText, "S3")) return VendorKind_S3;
    return VendorKind_Other;
}

bool readGLVersion(const GLTextAnswers& gl, int& major, int& minor) {
    const char* text = gl.versionText();
    // NOTE: the third character is read only when the two before it are
    // there; an empty text has no first one either.
    if (!text || !text[0])
        return false;
    const GLVersionText version = parseGLVersionText(text);
    // Seeded from the text, so an integer query that writes nothing leaves the text's figures;
    // "3.3" reads as 3.0 before the integers are asked.
    int readMajor = version.major;
    int readMinor = version.minor;
    if (version.askIntegers)
        gl.versionIntegers(&readMajor, &readMinor);
    major = readMajor;
    minor = readMinor;
    return true;
}

bool readGLVendor(const GLTextAnswers& gl, char (&vendor)[GLText_Size], char (&renderer)[GLText_Size],
                  int& vendorKind) {
    const char* vendorText = gl.vendorText();
    if (!vendorText) {
        // Without a vendor text, renderer and vendorKind stay as they were.
        copyText(vendor, sizeof vendor, "n.a.");
        return false;
    }
    copyText(vendor, sizeof vendor, vendorText);
    vendorKind = glVendorKind(vendorKind, vendorText);
    const char* rendererText = gl.rendererText();
    copyText(renderer, sizeof renderer, rendererText ? rendererText : "n.a.");
    return rendererText != nullptr;
}
