/*
 * Builds the score-file bytes that cases share, each with its listing written out by hand, so a
 * changed entry needs its row changed too.
 */
#include "fixtures.h"

namespace e2e {

fixture_table sample_fixture()
{
    fixture_table fixture;
    fixture.count = 3;
    fixture.entries = {
        {678, 9, "abc"}, {123456, -5, "Zes cijfers"}, {-42, 100000, ""}, {1, 1, "niet in gebruik"}};
    return fixture;
}

const std::string SAMPLE = build_table(sample_fixture());
// Numbers are right-aligned in five columns; six digits, as in 123456, widen the row.
const std::string SAMPLE_OUT = " Top   678, gem.     9 pnt. van abc\n"
                               " Top 123456, gem.    -5 pnt. van Zes cijfers\n"
                               " Top   -42, gem. 100000 pnt. van \n";

const std::string OTHER = build_table({1, {{5, 5, "ander"}}});
const std::string OTHER_OUT = " Top     5, gem.     5 pnt. van ander\n";

} // namespace e2e
