// What a row of the table of faults (tests/fixture/faults.txt, made into
// FAULTS in fault_rows.h) says of one.
#ifndef GREMSEL_E2E_FAULT_ROW_H
#define GREMSEL_E2E_FAULT_ROW_H

#include <cstddef>

#include "fault_names.h"

namespace e2e {

enum class target { posix, windows, dos, wasi };
constexpr std::size_t TARGET_COUNT = 4;

// Who makes a fault for a run of a target: the harness around the run, the
// target's own test tool, the tool on a terminal and the harness elsewhere,
// or nobody.
enum class maker { harness, tool, tool_on_terminal, nobody };

struct fault_row {
    fault what;
    const char *name; // as GREMSEL_TEST_FAULT spells it
    maker by[TARGET_COUNT];
    const char *why_nobody;
};

constexpr maker HARNESS = maker::harness;
constexpr maker TOOL = maker::tool;
constexpr maker ON_TERMINAL = maker::tool_on_terminal;
constexpr maker NOBODY = maker::nobody;

} // namespace e2e

#endif
