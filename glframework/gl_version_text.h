// The render window's two readings of its context's GL_VERSION text, apart
// from the GL so that any text a driver may give can be tried.
#pragma once

// The "%d.%d" pair the text starts with; false when it starts with none.
bool Trelm_ReadVersionPair(const char* text, int* major, int* minor);

// The major version from the text's first character and, below 3, the minor
// from its third (0 when the text ends before it). From 3 on the context's
// integer queries decide both: then true, and `minor` is left alone.
bool Trelm_ReadLeadingVersion(const char* text, int* major, int* minor);
