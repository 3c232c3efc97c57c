// A write lease on a file, held by a process of its own, as a file server
// holds one for a client that has the file open: it lets the lease go when
// the kernel says that an open waits on it, within a minute. Leases are
// Linux's; elsewhere none can be taken.
#ifndef GREMSEL_E2E_LEASE_HOLDER_H
#define GREMSEL_E2E_LEASE_HOLDER_H

#include <filesystem>
#include <sys/types.h>

namespace e2e {

class lease_holder {
  public:
    // With `replacement`, the holder renames it over `path` once the lease
    // is broken, before it lets the lease go: what is under the name
    // changes while the reader waits.
    explicit lease_holder(const std::filesystem::path &path,
                          const std::filesystem::path &replacement = {});
    lease_holder(const lease_holder &) = delete;
    lease_holder &operator=(const lease_holder &) = delete;
    ~lease_holder();

    // Whether the lease could be taken on this file system.
    bool taken() const
    {
        return held;
    }

    // Waits for the holder: true when a reader broke the lease and the
    // holder let it go.
    bool broken();

  private:
    pid_t pid = -1;
    bool held = false;
};

} // namespace e2e

#endif
