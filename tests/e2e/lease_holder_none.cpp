// No system but Linux has leases: none is ever taken, and a case that needs
// one skips.
#include "lease_holder.h"

namespace e2e {

lease_holder::lease_holder(const std::filesystem::path & /*path*/,
                           const std::filesystem::path & /*replacement*/)
{
}

lease_holder::~lease_holder() = default;

bool lease_holder::broken()
{
    pid = -1;
    return false;
}

} // namespace e2e
