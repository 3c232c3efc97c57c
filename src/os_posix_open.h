// How a POSIX edge opens the score file's name: for reading, without
// waiting on a FIFO or taking a terminal. Where a lease can refuse such an
// open, the open is made again until the lease is gone (os_posix_open.cpp);
// WASI has no leases (os_wasi_open.cpp).
#ifndef GREMSEL_OS_POSIX_OPEN_H
#define GREMSEL_OS_POSIX_OPEN_H

// The descriptor, or -1 with errno set.
int open_without_waiting(const char *name);

#endif
