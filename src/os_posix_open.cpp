#include "os_posix_open.h"

#include <cerrno>
#include <fcntl.h>
#include <time.h>

// A file that another machine has open on a shared folder (Samba's kernel
// oplocks, an NFS server's delegations) is under a write lease, which
// refuses an open that may not wait, and asks its holder to let it go: the
// open is made again, still without waiting, until the lease is gone, so
// that what is under the name by then, a FIFO put there meanwhile too, is
// never waited on; what it holds is checked the same. The kernel breaks a
// lease whose holder does not let it go within its lease-break-time (45 s
// unless set otherwise); the retries stop after a minute.
int open_without_waiting(const char *name)
{
    constexpr long FIRST_PAUSE_MS = 1;
    constexpr long LONGEST_PAUSE_MS = 50;
    constexpr long RETRY_LIMIT_MS = 60000;
    constexpr long NS_PER_MS = 1000000;
    long pause = FIRST_PAUSE_MS;
    for (long waited = 0;; waited += pause) {
        const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor >= 0 || errno != EWOULDBLOCK || waited >= RETRY_LIMIT_MS) {
            return descriptor;
        }
        const struct timespec interval = {0, pause * NS_PER_MS};
        (void)nanosleep(&interval, nullptr);
        pause = pause * 2 < LONGEST_PAUSE_MS ? pause * 2 : LONGEST_PAUSE_MS;
    }
}
