// The WGL entry-point types the framework's entry-point table names, for the
// native fuzz build: opaque here, since no fuzzed code calls them.
#pragma once

typedef void (*PFNWGLGETEXTENSIONSSTRINGARBPROC)();
typedef void (*PFNWGLCHOOSEPIXELFORMATARBPROC)();
typedef void (*PFNWGLCREATECONTEXTATTRIBSARBPROC)();
typedef void (*PFNWGLGETPIXELFORMATATTRIBIVARBPROC)();
typedef void (*PFNWGLSWAPINTERVALEXTPROC)();

// NOTE: the native gl.h declares OpenGL 1.3 itself, so glext.h leaves out the
// 1.3 pointer types; the table names two of them.
typedef void (*PFNGLMULTITEXCOORD4FVPROC)(GLenum target, const GLfloat* v);
typedef void (*PFNGLCLIENTACTIVETEXTUREPROC)(GLenum texture);
