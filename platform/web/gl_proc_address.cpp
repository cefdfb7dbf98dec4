#include "platform/gl_proc_address.h"

#include <gl4esinit.h>

// The entry points are gl4es's, which turn OpenGL 1.x into WebGL; the
// browser's own would bypass it.
void* platformGetProcAddress(const char* name)
{
    return gl4es_GetProcAddress(name);
}
