// The cases, a table per theme; run_case.cpp runs every row of each.
#ifndef GREMSEL_E2E_CASES_H
#define GREMSEL_E2E_CASES_H

#include <vector>

#include "case.h"

namespace e2e {

// The listing and the record: what a file's bytes list, and which entry of
// the folder is the score file (listing_cases.cpp).
std::vector<e2e_case> listing_cases();
// Names on terminals, pipes and the PC's screen (name_cases.cpp).
std::vector<e2e_case> name_cases();
// Faults of reading and writing (fault_cases.cpp).
std::vector<e2e_case> fault_cases();
// The Windows console, and starts from Explorer (console_cases.cpp).
std::vector<e2e_case> console_cases();
// The PCs before the 386, and DOS 1 (old_cpu_cases.cpp).
std::vector<e2e_case> old_cpu_cases();
// Linux's own: a leased file; the race and order tests beside them
// (linux_cases.cpp).
std::vector<e2e_case> linux_cases();

} // namespace e2e

#endif
