// What a preloaded library calls on to: the definition of `name` that it
// stands in front of, the C library's.
#ifndef GREMSEL_POSIX_NEXT_DEFINITION_H
#define GREMSEL_POSIX_NEXT_DEFINITION_H

#include <dlfcn.h>

template <typename Function>
Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

#endif
