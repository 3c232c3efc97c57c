// WASI has no leases: an open that may not wait is never refused for one.
#include "os_posix_open.h"

#include <fcntl.h>

int open_without_waiting(const char *name)
{
    return open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
