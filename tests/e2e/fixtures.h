// The tables that cases of several themes list.
#ifndef GREMSEL_E2E_FIXTURES_H
#define GREMSEL_E2E_FIXTURES_H

#include <string>

#include "table_fixture.h"

namespace e2e {

// The table most cases list: three entries in use, a fourth slot that must
// not show, and unlisted bytes and a tail that must not matter.
fixture_table sample_fixture();
extern const std::string SAMPLE;
extern const std::string SAMPLE_OUT;
// Another table of one entry, which must not be the one listed.
extern const std::string OTHER;
extern const std::string OTHER_OUT;

} // namespace e2e

#endif
