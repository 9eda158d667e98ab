/*
 * Plans, in order, the OpenGL context versions to request and builds the zero-terminated WGL
 * attribute list for any one of them. AttemptWriter is a bounded append shared by both planning
 * steps, and fillContextAttributes turns one planned attempt into the list WGL takes.
 */
#include "gl_facts.h"

#include <GL/glew.h>
#include <GL/wglew.h>

namespace {

struct AttemptWriter {
    ContextAttempt* out;
    int capacity;
    int count;
    // Appends only while count is below capacity; later attempts are dropped silently, so count
    // never exceeds capacity.
    void add(ContextAttributeList list, int major, int minor) {
        if (count < capacity)
            out[count++] = ContextAttempt{list, major, minor};
    }
    void addMinorsDown(ContextAttributeList list, int major, int minor) {
        for (int m = minor; m >= 0; --m)
            add(list, major, m);
    }
};

}  // namespace

// For 4.2 with debug: A4.2 A4.1 A4.0, then A3.3 down to A3.0, then C4.2 C4.1 C4.0. A 3.x request
// gets its A or B 3.0 a second time, and below 3 there is no middle step.
int planContextAttempts(int major, int minor, bool debug, ContextAttempt* out, int capacity) {
    AttemptWriter writer{out, capacity, 0};
    const ContextAttributeList first = debug ? ContextAttributeList_A : ContextAttributeList_B;
    writer.addMinorsDown(first, major, minor);
    if (major > 3)
        writer.addMinorsDown(first, major - 1, 3);
    else if (major == 3)
        writer.add(first, 3, 0);
    writer.addMinorsDown(ContextAttributeList_C, major, minor);
    return writer.count;
}

void fillContextAttributes(const ContextAttempt& attempt, int* attributes) {
    int n = 0;
    attributes[n++] = WGL_CONTEXT_MAJOR_VERSION_ARB;
    attributes[n++] = attempt.major;
    attributes[n++] = WGL_CONTEXT_MINOR_VERSION_ARB;
    attributes[n++] = attempt.minor;
    // Only list A carries the debug pair, so A fills all nine ints, B seven and C five.
    if (attempt.list == ContextAttributeList_A) {
        attributes[n++] = WGL_CONTEXT_FLAGS_ARB;
        attributes[n++] = WGL_CONTEXT_DEBUG_BIT_ARB;
    }
    if (attempt.list != ContextAttributeList_C) {
        attributes[n++] = WGL_CONTEXT_PROFILE_MASK_ARB;
        attributes[n++] = WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
    }
    attributes[n] = 0;
}
