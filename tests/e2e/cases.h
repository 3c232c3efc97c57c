// The cases, a table per theme; run_case.cpp runs every row of each. The
// tests that need more than a row stand beside them: what is under the
// name changing (race_cases.cpp), and Linux's own (linux_cases.cpp).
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
// What a run says of each file of tests/fixture/outcomes.txt, through a
// pipe and on a console of its own (outcome_cases.cpp).
std::vector<e2e_case> outcome_cases();
// The PCs before the 386, and DOS 1 (old_cpu_cases.cpp).
std::vector<e2e_case> old_cpu_cases();

} // namespace e2e

#endif
