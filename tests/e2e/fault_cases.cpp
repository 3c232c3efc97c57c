// Faults of reading the score file and of writing the listing, each made
// by the maker that FAULTS names for the target.
#include <string>
#include <vector>

#include "cases.h"
#include "fixtures.h"

namespace e2e {

// Pairs each fault with the result the run must still give: the files laid out, the expected
// standard output and error text, and the exit status. A failed read or write must end with status
// 1 and its message, while a fault that the run has no cause to meet must leave status 0 and no
// message.
std::vector<e2e_case> fault_cases()
{
    // How much output is expected depends on when the fault strikes. A read failure expects no
    // listing at all. The two close faults expect all of SAMPLE_OUT and still status 1, since the
    // bytes went out before the close failed. build_table({}) lists nothing, so a full or closed
    // output there expects silence and 0.
    std::vector<e2e_case> cases = {
        meeting({"ReadFailure", {file("MORVAX.TOP", SAMPLE)}, "", READ_FAILURE, 1},
                fault::read_error),
        meeting({"ReadFailureAfterPartOfRecord", {file("MORVAX.TOP", SAMPLE)}, "", READ_FAILURE, 1},
                fault::late_read_error),
        meeting({"StdoutFull", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
                fault::disk_full),
        meeting({"StdoutFullEmptyTable", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
                fault::disk_full),
        cut_short(meeting(
            {"StdoutNearlyFull", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
            fault::short_write)),
        cut_short(meeting(
            {"LineEndWriteFailure", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
            fault::line_end_write_error)),
        meeting({"StdoutWriteError", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
                fault::write_error),
        on_terminal(
            meeting({"TerminalWriteError", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
                    fault::write_error),
            "C.UTF-8"),
        // The score file then opens as descriptor 0, which is a descriptor too.
        requiring({"StdinClosed", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
                  ability::closed_stdin),
        meeting({"StdoutClosed", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
                fault::stdout_closed),
        meeting({"StdoutCloseIoError", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
                fault::close_io_error),
        meeting({"StdoutCloseNoSpace", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
                fault::close_no_space),
        meeting({"StdoutClosedEmptyTable", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
                fault::stdout_closed),
    };
    return cases;
}

} // namespace e2e
