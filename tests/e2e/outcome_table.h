// The table of files that the page's tests read too
// (tests/fixture/outcomes.txt), the one file of the source tree it names,
// in hex, and that file's listing (examples/listing.txt), as the build
// found them.
#ifndef GREMSEL_E2E_OUTCOME_TABLE_H
#define GREMSEL_E2E_OUTCOME_TABLE_H

namespace e2e {

extern const char OUTCOME_TABLE[];
extern const char SAMPLE_FILE_NAME[];
extern const char SAMPLE_FILE_HEX[];
extern const char SAMPLE_LISTING[];

} // namespace e2e

#endif
