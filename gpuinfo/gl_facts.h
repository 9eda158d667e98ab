#pragma once
// Pure decisions of the library's OpenGL context and capability reads,
// kept apart from WGL so they can be checked without a driver.

enum ContextAttributeList {
    ContextAttributeList_A,                             // version, debug flag, compatibility profile
    ContextAttributeList_B,                             // version, compatibility profile
    ContextAttributeList_C                              // version only
};

struct ContextAttempt {
    ContextAttributeList list;
    int major;
    int minor;
};

enum { ContextAttempt_Max = 64 };

// The WGL_ARB_create_context requests tried in order until one gives a
// context; returns how many were written (at most capacity).
int planContextAttempts(int major, int minor, bool debug, ContextAttempt* out, int capacity);

// Fills a zero-terminated attribute list (at least 9 ints) for one attempt.
void fillContextAttributes(const ContextAttempt& attempt, int* attributes);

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
