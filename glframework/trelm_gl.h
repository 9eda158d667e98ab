// The process-wide table of OpenGL and WGL entry points beyond OpenGL 1.1.
// Each slot is named after its entry plus _I; a macro gives it the entry's own
// name, so framework code and scenes call glCreateProgram(...) as usual.
// A slot is null until a context has loaded it, and may stay null when the
// driver lacks the entry: test before calling anything beyond the level asked.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#define TRELM_GL_ENTRY(name, type) extern type name##_I;
#include "glframework/trelm_gl_entries.inc"
#undef TRELM_GL_ENTRY

// Fills the table from the current context; always true. A name the driver
// does not give keeps the slot's earlier value.
bool Trelm_InitializeOpenGLFunc();

// Logs one pending OpenGL error code (further codes stay queued).
void Trelm_CheckOpenGLError();

// Fetches one entry into its slot when the slot is still null; true when the
// slot holds an entry afterwards.
bool Trelm_FetchOpenGLFunc(const char* name);

// Number of entries in the table.
int Trelm_OpenGLFuncCount();

#include "glframework/trelm_gl_names.h"
