// The listing and the record: what a file's bytes list, and which entry of
// the folder is read as the score file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"
#include "fixtures.h"

namespace e2e {

namespace {

// The longest pause between two opens that a lease refused, in ms.
constexpr long LONGEST_PAUSE_MS = 50;
constexpr pause_bounds NO_PAUSE = {0, 0, 0};

// Builds the cases that pin down which bytes of a score file become lines and which folder entry
// is opened as that file. The helpers make fixtures, build_table turns them into file bytes, and
// the expected text is either written out by hand or put together from the same fixture with
// listing_line. Each case pairs the folder's entries with the standard output, standard error and
// exit status that the parameterised EndToEnd test compares after a run. The helpers share no
// state, so they may be called in any order.
fixture_table with_length(fixture_table fixture, std::size_t length)
{
    // The fixture came in by value, so the caller's copy keeps its own length. Count and entries
    // stay as they were: the header of a shortened table still claims the entries it had.
    fixture.length = length;
    return fixture;
}

// The listing of full_table(count).
std::string full_listing(std::int16_t count)
{
    const fixture_table fixture = full_table(count);
    std::string out;
    // Both bounds matter. A zero or negative count ends the loop at once and leaves the text
    // empty, while counts of 21 and 32767 stop after slot 19, giving the same number of lines as
    // 20. The second bound also keeps the index far below the int16_t maximum.
    for (std::int16_t i = 0; i < count && i < 20; ++i) {
        // The index is never negative here, so the cast is exact. The fixture must hold at least
        // as many entries as the loop visits, up to 20.
        out += listing_line(fixture.entries[static_cast<std::size_t>(i)]);
    }
    return out;
}

// A count out of range is no error to the program: every case made here expects an empty standard
// error and status 0, even for -32768.
e2e_case count_case(const std::string &title, std::int16_t count)
{
    // full_table runs twice for one case, here and inside full_listing, so it must give equal
    // entries for equal counts or the file and its expected listing would differ.
    return {
        title, {file("MORVAX.TOP", build_table(full_table(count)))}, full_listing(count), "", 0};
}

// 0x1A ends a file read in text mode, and CR LF folds there: a binary read
// must keep every one of these bytes.
fixture_table control_bytes_fixture()
{
    fixture_table fixture;
    fixture.count = 2;
    // The numbers are chosen for their bytes: 0x0A0D1A1A is 168630810 and 0x0D0A0D0A is 218762506,
    // the values the expected listing of ControlBytesInRecord prints. Changing one here means
    // working out its decimal form there again.
    fixture.entries = {{0x0A0D1A1A, 0x1A0A0D1A, std::string("a\x1a\r\nb", 5)},
                       {0x0D0A0D0A, -0x1A1A1A1A, "\x1a\x1a"}};
    fixture.unlisted_fill = '\x1a';
    return fixture;
}

} // namespace

std::vector<e2e_case> listing_cases()
{
    std::vector<e2e_case> cases = {
        {"ListsEntriesInSlotOrder", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
        {"MissingFile", {}, "", OPEN_FAILURE, 1},
        {"EmptyFile", {file("MORVAX.TOP", "")}, "", "", 0},
        {"File681Bytes",
         {file("MORVAX.TOP", build_table(with_length(sample_fixture(), 681)))},
         "",
         "",
         0},
        {"File700Bytes",
         {file("MORVAX.TOP", build_table(with_length(sample_fixture(), 700)))},
         SAMPLE_OUT,
         "",
         0},
        count_case("CountMinus32768", INT16_MIN),
        count_case("CountMinusOne", -1),
        count_case("CountZero", 0),
        count_case("CountTwenty", 20),
        count_case("CountTwentyOne", 21),
        count_case("Count32767", INT16_MAX),
        {"NameFillingItsSlot",
         {file("MORVAX.TOP", build_table({2, {{1, 2, std::string(22, 'V')}, {3, 4, "next"}}}))},
         " Top     1, gem.     2 pnt. van VVVVVVVVVVVVVVVVVVVVVV\n"
         " Top     3, gem.     4 pnt. van next\n",
         "",
         0},
        {"NameWithLineFeed",
         {file("MORVAX.TOP", build_table({1, {{7, 8, "twee\nregels"}}}))},
         " Top     7, gem.     8 pnt. van twee\nregels\n",
         "",
         0},
        {"ControlBytesInRecord",
         {file("MORVAX.TOP", build_table(control_bytes_fixture()))},
         " Top 168630810, gem. 436866330 pnt. van a\x1a\r\nb\n"
         " Top 218762506, gem. -437918234 pnt. van \x1a\x1a\n",
         "",
         0},
        {"ArgumentsIgnored",
         {file("MORVAX.TOP", SAMPLE)},
         SAMPLE_OUT,
         "",
         0,
         {"--help", "-v", "OTHER.TOP"}},
        {"ArgumentsIgnoredWhenMissing",
         {file("OTHER.TOP", OTHER)},
         "",
         OPEN_FAILURE,
         1,
         {"OTHER.TOP"}},
        {"ReadOnlyFile",
         {with_mode(file("MORVAX.TOP", SAMPLE), fs::perms::owner_read | fs::perms::group_read)},
         SAMPLE_OUT,
         "",
         0},
        requiring({"UnreadableFile",
                   {with_mode(file("MORVAX.TOP", SAMPLE), fs::perms::none)},
                   "",
                   OPEN_FAILURE,
                   1},
                  ability::read_permission),
        {"LowercaseName", {file("morvax.top", SAMPLE)}, SAMPLE_OUT, "", 0},
        {"MixedCaseName", {file("Morvax.Top", SAMPLE)}, SAMPLE_OUT, "", 0},
        requiring({"ExactNameWins",
                   {file("morvax.top", OTHER), file("MORVAX.TOP", SAMPLE)},
                   SAMPLE_OUT,
                   "",
                   0},
                  ability::case_distinct_names),
        requiring(
            {"FirstVariantInByteOrder",
             {file("morvax.top", OTHER), file("MORVAX.top", SAMPLE), file("Morvax.Top", OTHER)},
             SAMPLE_OUT,
             "",
             0},
            ability::case_distinct_names),
        requiring({"VariantMustBeRegularFile",
                   {directory("MORVAX.top"), file("morvax.top", SAMPLE)},
                   SAMPLE_OUT,
                   "",
                   0},
                  ability::case_distinct_names),
        // Names that sort after the name and before it, letter by letter.
        {"NearMissNames",
         {file("MORVAX.TOP~", SAMPLE), file("MORVAX.TO", SAMPLE), file("xMORVAX.TOP", SAMPLE),
          file("MORVAX_TOP", SAMPLE), file("MORVAX.TOO", SAMPLE), file("MORVAX-TOP", SAMPLE)},
         "",
         OPEN_FAILURE,
         1},
        {"DirectoryInPlace", {directory("MORVAX.TOP")}, "", OPEN_FAILURE, 1},
        requiring({"DirectoryWithExactNameWins",
                   {directory("MORVAX.TOP"), file("morvax.top", SAMPLE)},
                   "",
                   OPEN_FAILURE,
                   1},
                  ability::case_distinct_names),
        {"OnlyVariantIsDirectory", {directory("morvax.top")}, "", OPEN_FAILURE, 1},
        // A variant is found only by listing the directory.
        in_unlistable_dir(
            {"VariantInUnlistableDirectory", {file("morvax.top", SAMPLE)}, "", OPEN_FAILURE, 1}),
        in_unlistable_dir(
            {"ExactNameInUnlistableDirectory", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0}),
        {"SymlinkToTable",
         {file("tabel.dat", SAMPLE), symlink("MORVAX.TOP", "tabel.dat")},
         SAMPLE_OUT,
         "",
         0},
        {"VariantSymlinkToTable",
         {file("tabel.dat", SAMPLE), symlink("morvax.top", "tabel.dat")},
         SAMPLE_OUT,
         "",
         0},
        // Only a regular file is read, under either name, and a pipe is not
        // waited on.
        requiring({"FifoInPlace", {fifo("MORVAX.TOP")}, "", OPEN_FAILURE, 1}, ability::fifo),
        // A file on a shared folder that another machine has open: the open
        // waits for the server to let the lease go, then the table lists.
        requiring(
            {"LeasedFileListsOnceTheLeaseBreaks", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
            ability::lease),

        requiring({"VariantFifoPassedOver",
                   {fifo("MORVAX.top"), file("morvax.top", SAMPLE)},
                   SAMPLE_OUT,
                   "",
                   0},
                  ability::fifo),
        // An open refused for another reason than a lease ends at once:
        // ENOENT and ELOOP lie on either side of EWOULDBLOCK.
        pausing({"DanglingSymlink", {symlink("MORVAX.TOP", "nergens")}, "", OPEN_FAILURE, 1},
                NO_PAUSE),
        requiring({"DanglingSymlinkWithExactNameWins",
                   {symlink("MORVAX.TOP", "nergens"), file("morvax.top", SAMPLE)},
                   "",
                   OPEN_FAILURE,
                   1},
                  ability::case_distinct_names),
        pausing({"SymlinkLoop", {symlink("MORVAX.TOP", "MORVAX.TOP")}, "", OPEN_FAILURE, 1},
                NO_PAUSE),
        // A lease kept for 3 s: the open is made again at short pauses, and
        // the table lists at the first open after the lease is gone.
        pausing(
            meeting({"LeaseKeptThreeSecondsLists", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
                    fault::lease_kept_3s),
            {3000, 3000 + LONGEST_PAUSE_MS, LONGEST_PAUSE_MS}),
        // A lease never let go: the opens stop after about a minute of pauses.
        pausing(meeting({"LeaseNeverLetGoFailsAfterAMinute",
                         {file("MORVAX.TOP", SAMPLE)},
                         "",
                         OPEN_FAILURE,
                         1},
                        fault::lease_kept),
                {60000 - LONGEST_PAUSE_MS, 60000 + LONGEST_PAUSE_MS, LONGEST_PAUSE_MS}),
    };
    return cases;
}

} // namespace e2e
