// The PCs before the 386, and DOS 1.
#include <string>
#include <vector>

#include "cases.h"
#include "fixtures.h"

namespace e2e {

std::vector<e2e_case> old_cpu_cases()
{
    std::vector<e2e_case> cases = {
        // The DOS program is 386 code: an older PC is told so, and nothing is
        // read or listed, where it would hang.
        on_cpu({"Cpu8086Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "8086"),
        on_cpu({"Cpu80186Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "80186"),
        on_cpu({"Cpu286Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "286"),
        on_cpu({"Cpu386Lists", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0}, "386"),
        // On DOS 1 the message is lost, as that DOS has no handles, and no
        // status reaches it; but the program ends, where it would run on into
        // its message as code.
        meeting(on_cpu({"Cpu8086OnDos1Ends", {file("MORVAX.TOP", SAMPLE)}, "", "", 0}, "8086"),
                fault::dos_1),
    };
    return cases;
}

} // namespace e2e
