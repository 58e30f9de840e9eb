// The name and version come from the build, which knows them once for everything it makes.
#include "shell/identity.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif
#ifndef QUORVANE_ENGINE_NAME
#define QUORVANE_ENGINE_NAME "Quorvane " QUORVANE_VERSION
#endif

const char* const ENGINE_NAME = QUORVANE_ENGINE_NAME;
const char* const ENGINE_VERSION = QUORVANE_VERSION;
