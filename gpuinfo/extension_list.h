#pragma once
// Extension names as the library keeps them: one 128-byte buffer per name.

class PtrList;

enum { ExtensionName_Size = 128 };

// Appends a zero-filled copy of name (at most 127 characters); returns it.
char* appendExtensionName(PtrList& names, const char* name);

// Splits a blank-separated extension text and appends every name; with
// skipKnown set, a name already in the list (on 127 characters) is left out.
// Returns how many names were appended.
int appendExtensionText(PtrList& names, const char* text, bool skipKnown);

bool extensionListHas(const PtrList& names, const char* name);

// The OpenGL names a driver lists: one by one through nameAt (null when the
// driver has no indexed query) when count is above 0, else from the
// extension text that text() answers. Returns how many of the names taken
// are not WGL-named, or -1 when the driver lists none either way.
int appendGLExtensionNames(PtrList& names, int count, const char* (*nameAt)(unsigned index), const char* (*text)());
