#pragma once

// Entry points beyond what the OpenGL library exports directly. On Windows
// that is everything after OpenGL 1.1, so these are found by name in the
// driver of the current context and kept in program-wide pointers.

#include <GL/gl.h>
#include <GL/glext.h>

// Looks up an OpenGL entry point by name in the current context's driver.
using ProcLookup = void* (*)(const char* name);

// Replaces the lookup (tests); returns the previous one. The default is
// platformGetProcAddress, and passing null brings the default back.
ProcLookup setProcLookup(ProcLookup lookup);

// Looks up every entry point of an OpenGL version ("GL_VERSION_1_5") or of an
// OpenGL or WGL extension ("GL_ARB_multitexture") and stores each address in
// its glext pointer, in the order of the name's list. Stops at the first one
// the driver lacks, which is then null, and leaves the rest as they were.
// True when the name is known and all of its entry points were found; a known
// name without entry points is true on any driver. The driver's extension
// string is not consulted.
bool loadExtension(const char* name);

// The pointers live in a namespace of their own because GL/gl.h already
// declares many of these names as functions.
namespace glext {

// Mesa's GL/gl.h claims OpenGL 1.3 itself but carries only some of its
// function types, and so hides the rest of GL/glext.h's 1.3 block. The ARB
// functions these were promoted from have the same signatures, and their
// types are there on every platform.
using PFNGLCLIENTACTIVETEXTUREPROC = PFNGLCLIENTACTIVETEXTUREARBPROC;
using PFNGLMULTITEXCOORD1DPROC = PFNGLMULTITEXCOORD1DARBPROC;
using PFNGLMULTITEXCOORD1DVPROC = PFNGLMULTITEXCOORD1DVARBPROC;
using PFNGLMULTITEXCOORD1FPROC = PFNGLMULTITEXCOORD1FARBPROC;
using PFNGLMULTITEXCOORD1FVPROC = PFNGLMULTITEXCOORD1FVARBPROC;
using PFNGLMULTITEXCOORD1IPROC = PFNGLMULTITEXCOORD1IARBPROC;
using PFNGLMULTITEXCOORD1IVPROC = PFNGLMULTITEXCOORD1IVARBPROC;
using PFNGLMULTITEXCOORD1SPROC = PFNGLMULTITEXCOORD1SARBPROC;
using PFNGLMULTITEXCOORD1SVPROC = PFNGLMULTITEXCOORD1SVARBPROC;
using PFNGLMULTITEXCOORD2DPROC = PFNGLMULTITEXCOORD2DARBPROC;
using PFNGLMULTITEXCOORD2DVPROC = PFNGLMULTITEXCOORD2DVARBPROC;
using PFNGLMULTITEXCOORD2FPROC = PFNGLMULTITEXCOORD2FARBPROC;
using PFNGLMULTITEXCOORD2FVPROC = PFNGLMULTITEXCOORD2FVARBPROC;
using PFNGLMULTITEXCOORD2IPROC = PFNGLMULTITEXCOORD2IARBPROC;
using PFNGLMULTITEXCOORD2IVPROC = PFNGLMULTITEXCOORD2IVARBPROC;
using PFNGLMULTITEXCOORD2SPROC = PFNGLMULTITEXCOORD2SARBPROC;
using PFNGLMULTITEXCOORD2SVPROC = PFNGLMULTITEXCOORD2SVARBPROC;
using PFNGLMULTITEXCOORD3DPROC = PFNGLMULTITEXCOORD3DARBPROC;
using PFNGLMULTITEXCOORD3DVPROC = PFNGLMULTITEXCOORD3DVARBPROC;
using PFNGLMULTITEXCOORD3FPROC = PFNGLMULTITEXCOORD3FARBPROC;
using PFNGLMULTITEXCOORD3FVPROC = PFNGLMULTITEXCOORD3FVARBPROC;
using PFNGLMULTITEXCOORD3IPROC = PFNGLMULTITEXCOORD3IARBPROC;
using PFNGLMULTITEXCOORD3IVPROC = PFNGLMULTITEXCOORD3IVARBPROC;
using PFNGLMULTITEXCOORD3SPROC = PFNGLMULTITEXCOORD3SARBPROC;
using PFNGLMULTITEXCOORD3SVPROC = PFNGLMULTITEXCOORD3SVARBPROC;
using PFNGLMULTITEXCOORD4DPROC = PFNGLMULTITEXCOORD4DARBPROC;
using PFNGLMULTITEXCOORD4DVPROC = PFNGLMULTITEXCOORD4DVARBPROC;
using PFNGLMULTITEXCOORD4FPROC = PFNGLMULTITEXCOORD4FARBPROC;
using PFNGLMULTITEXCOORD4FVPROC = PFNGLMULTITEXCOORD4FVARBPROC;
using PFNGLMULTITEXCOORD4IPROC = PFNGLMULTITEXCOORD4IARBPROC;
using PFNGLMULTITEXCOORD4IVPROC = PFNGLMULTITEXCOORD4IVARBPROC;
using PFNGLMULTITEXCOORD4SPROC = PFNGLMULTITEXCOORD4SARBPROC;
using PFNGLMULTITEXCOORD4SVPROC = PFNGLMULTITEXCOORD4SVARBPROC;
using PFNGLLOADTRANSPOSEMATRIXFPROC = PFNGLLOADTRANSPOSEMATRIXFARBPROC;
using PFNGLLOADTRANSPOSEMATRIXDPROC = PFNGLLOADTRANSPOSEMATRIXDARBPROC;
using PFNGLMULTTRANSPOSEMATRIXFPROC = PFNGLMULTTRANSPOSEMATRIXFARBPROC;
using PFNGLMULTTRANSPOSEMATRIXDPROC = PFNGLMULTTRANSPOSEMATRIXDARBPROC;

// Function types that GL/glext.h does not carry: a few NV functions it never
// listed, the Windows-only swap hint and the WGL functions. The WGL ones are
// only ever found on Windows and never called here, so its handle types get
// a stand-in instead of pulling in the Windows headers.
using WglHandle = void*;  // a device context, pbuffer or buffer region
using WglBool = int;

typedef void(APIENTRY* PFNGLELEMENTPOINTERNVPROC)(GLenum type, const void* pointer);
typedef void(APIENTRY* PFNGLDRAWELEMENTARRAYNVPROC)(GLenum mode, GLint first, GLsizei count);
typedef void(APIENTRY* PFNGLDRAWRANGEELEMENTARRAYNVPROC)(GLenum mode, GLuint start, GLuint end,
                                                         GLint first, GLsizei count);
typedef void(APIENTRY* PFNGLMULTIDRAWELEMENTARRAYNVPROC)(GLenum mode, const GLint* first,
                                                         const GLsizei* count, GLsizei primcount);
typedef void(APIENTRY* PFNGLMULTIDRAWRANGEELEMENTARRAYNVPROC)(GLenum mode, GLuint start,
                                                              GLuint end, const GLint* first,
                                                              const GLsizei* count,
                                                              GLsizei primcount);
typedef void(APIENTRY* PFNGLACTIVESTENCILFACENVPROC)(GLenum face);
typedef void(APIENTRY* PFNGLADDSWAPHINTRECTWINPROC)(GLint x, GLint y, GLsizei width,
                                                    GLsizei height);

typedef void*(APIENTRY* PFNWGLALLOCATEMEMORYNVPROC)(GLsizei size, GLfloat readFrequency,
                                                    GLfloat writeFrequency, GLfloat priority);
typedef void(APIENTRY* PFNWGLFREEMEMORYNVPROC)(void* pointer);

typedef WglHandle(APIENTRY* PFNWGLCREATEBUFFERREGIONARBPROC)(WglHandle deviceContext,
                                                             int layerPlane, unsigned bufferMask);
typedef void(APIENTRY* PFNWGLDELETEBUFFERREGIONARBPROC)(WglHandle region);
typedef WglBool(APIENTRY* PFNWGLSAVEBUFFERREGIONARBPROC)(WglHandle region, int x, int y,
                                                         int width, int height);
typedef WglBool(APIENTRY* PFNWGLRESTOREBUFFERREGIONARBPROC)(WglHandle region, int x, int y,
                                                            int width, int height, int sourceX,
                                                            int sourceY);

typedef const char*(APIENTRY* PFNWGLGETEXTENSIONSSTRINGARBPROC)(WglHandle deviceContext);
typedef const char*(APIENTRY* PFNWGLGETEXTENSIONSSTRINGEXTPROC)();

typedef WglHandle(APIENTRY* PFNWGLCREATEPBUFFERARBPROC)(WglHandle deviceContext, int pixelFormat,
                                                        int width, int height,
                                                        const int* attributes);
typedef WglHandle(APIENTRY* PFNWGLGETPBUFFERDCARBPROC)(WglHandle pbuffer);
typedef int(APIENTRY* PFNWGLRELEASEPBUFFERDCARBPROC)(WglHandle pbuffer, WglHandle deviceContext);
typedef WglBool(APIENTRY* PFNWGLDESTROYPBUFFERARBPROC)(WglHandle pbuffer);
typedef WglBool(APIENTRY* PFNWGLQUERYPBUFFERARBPROC)(WglHandle pbuffer, int attribute, int* value);

typedef WglBool(APIENTRY* PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(WglHandle deviceContext,
                                                               int pixelFormat, int layerPlane,
                                                               unsigned attributeCount,
                                                               const int* attributes, int* values);
typedef WglBool(APIENTRY* PFNWGLGETPIXELFORMATATTRIBFVARBPROC)(WglHandle deviceContext,
                                                               int pixelFormat, int layerPlane,
                                                               unsigned attributeCount,
                                                               const int* attributes,
                                                               float* values);
typedef WglBool(APIENTRY* PFNWGLCHOOSEPIXELFORMATARBPROC)(WglHandle deviceContext,
                                                          const int* intAttributes,
                                                          const float* floatAttributes,
                                                          unsigned maxFormats, int* formats,
                                                          unsigned* formatCount);

typedef WglBool(APIENTRY* PFNWGLBINDTEXIMAGEARBPROC)(WglHandle pbuffer, int buffer);
typedef WglBool(APIENTRY* PFNWGLRELEASETEXIMAGEARBPROC)(WglHandle pbuffer, int buffer);
typedef WglBool(APIENTRY* PFNWGLSETPBUFFERATTRIBARBPROC)(WglHandle pbuffer,
                                                         const int* attributes);

typedef WglBool(APIENTRY* PFNWGLSWAPINTERVALEXTPROC)(int interval);
typedef int(APIENTRY* PFNWGLGETSWAPINTERVALEXTPROC)();

// One pointer per entry point, null until loadExtension has looked it up.
#define GLEXT_ENTRY_POINT(type, name) extern type name;
#include "engine/gl_entry_points.inc"
#undef GLEXT_ENTRY_POINT

}  // namespace glext
