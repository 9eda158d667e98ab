#pragma once
// Pure decisions of the library's OpenGL context creation, kept apart from
// WGL so they can be checked without a driver.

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
