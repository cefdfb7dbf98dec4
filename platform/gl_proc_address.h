#pragma once

// The address of an OpenGL entry point in the current context's driver, or
// null when the driver does not have it.
void* platformGetProcAddress(const char* name);
