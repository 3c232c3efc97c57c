// Names on each kind of output: a terminal of another code set, a UTF-8
// terminal, a pipe that stands for one, the PC's own screen.
#include <string>
#include <vector>

#include "cases.h"
#include "fixtures.h"

namespace e2e {

namespace {

// Names that would drive a terminal: retitle the window (OSC ... BEL),
// clear it and home the cursor, forge or hide a line (CR, LF), and the other
// control bytes; then the game's own letters in its code page, which are
// characters, not commands.
fixture_table control_names_fixture()
{
    fixture_table fixture;
    fixture.count = 5;
    fixture.entries = {{1, 2, "\x1b]0;owned\x07"},
                       {3, 4, "\x1b[2J\x1b[Hfake"},
                       {5, 6, "a\rb\nc\td"},
                       {7, 8, "\x1a\x7f\x01\x1f"},
                       {9, 10, "No\x89l \x80\xe9\xff"}};
    return fixture;
}
const std::string CONTROL_NAMES = build_table(control_names_fixture());
// The PC's own screen draws every byte but the controls as stored.
const std::string CONTROL_NAMES_ON_PC_SCREEN =
    " Top     1, gem.     2 pnt. van ?]0;owned?\n"
    " Top     3, gem.     4 pnt. van ?[2J?[Hfake\n"
    " Top     5, gem.     6 pnt. van a?b?c?d\n"
    " Top     7, gem.     8 pnt. van ????\n"
    " Top     9, gem.    10 pnt. van No\x89l \x80\xe9\xff\n";

const std::string CONTROL_NAMES_AS_STORED =
    " Top     1, gem.     2 pnt. van \x1b]0;owned\x07\n"
    " Top     3, gem.     4 pnt. van \x1b[2J\x1b[Hfake\n"
    " Top     5, gem.     6 pnt. van a\rb\nc\td\n"
    " Top     7, gem.     8 pnt. van \x1a\x7f\x01\x1f\n"
    " Top     9, gem.    10 pnt. van No\x89l \x80\xe9\xff\n";
// A UTF-8 terminal shows each byte as the character the PC drew for it.
const std::string CONTROL_NAMES_ON_UTF8_TERMINAL =
    " Top     1, gem.     2 pnt. van \u2190]0;owned\u2022\n"
    " Top     3, gem.     4 pnt. van \u2190[2J\u2190[Hfake\n"
    " Top     5, gem.     6 pnt. van a\u266ab\u25d9c\u25cbd\n"
    " Top     7, gem.     8 pnt. van \u2192\u2302\u263a\u25bc\n"
    " Top     9, gem.    10 pnt. van No\u00ebl \u00c7\u0398\u00a0\n";

// On a terminal of a code set other than UTF-8, every byte outside printable
// ASCII of PC_NAMES (below) as '?'.
const std::string PC_NAMES_AS_QUESTION_MARKS = " Top 39975, gem.  2884 pnt. van Dani?l\n"
                                               " Top 31002, gem.  2550 pnt. van Zo?\n"
                                               " Top 29500, gem.  2210 pnt. van Chlo?\n"
                                               " Top 27640, gem.  1980 pnt. van J?rg M?ller\n"
                                               " Top 12005, gem.   975 pnt. van Fran?ois\n"
                                               " Top   950, gem.    95 pnt. van ?????\n";

// Names as a Dutch, German or French player typed them into the game, in
// the PC's code page 437, and one of the control bytes that would drive a
// terminal: ESC, CR, LF, BEL and 0x9B, which is CSI to an 8-bit terminal.
const std::string PC_NAMES = build_table({6,
                                          {{39975, 2884, "Dani\x89l"},
                                           {31002, 2550, "Zo\x89"},
                                           {29500, 2210, "Chlo\x89"},
                                           {27640, 1980, "J\x94rg M\x81ller"},
                                           {12005, 975, "Fran\x87ois"},
                                           {950, 95, "\x1b\r\n\x07\x9b"}}});
const std::string PC_NAMES_ON_PC_SCREEN = " Top 39975, gem.  2884 pnt. van Dani\x89l\n"
                                          " Top 31002, gem.  2550 pnt. van Zo\x89\n"
                                          " Top 29500, gem.  2210 pnt. van Chlo\x89\n"
                                          " Top 27640, gem.  1980 pnt. van J\x94rg M\x81ller\n"
                                          " Top 12005, gem.   975 pnt. van Fran\x87ois\n"
                                          " Top   950, gem.    95 pnt. van ????\x9b\n";
const std::string PC_NAMES_ON_UTF8_TERMINAL =
    " Top 39975, gem.  2884 pnt. van Dani\u00ebl\n"
    " Top 31002, gem.  2550 pnt. van Zo\u00eb\n"
    " Top 29500, gem.  2210 pnt. van Chlo\u00eb\n"
    " Top 27640, gem.  1980 pnt. van J\u00f6rg M\u00fcller\n"
    " Top 12005, gem.   975 pnt. van Fran\u00e7ois\n"
    " Top   950, gem.    95 pnt. van \u2190\u266a\u25d9\u2022\u00a2\n";
const std::string PC_NAMES_AS_STORED = " Top 39975, gem.  2884 pnt. van Dani\x89l\n"
                                       " Top 31002, gem.  2550 pnt. van Zo\x89\n"
                                       " Top 29500, gem.  2210 pnt. van Chlo\x89\n"
                                       " Top 27640, gem.  1980 pnt. van J\x94rg M\x81ller\n"
                                       " Top 12005, gem.   975 pnt. van Fran\x87ois\n"
                                       " Top   950, gem.    95 pnt. van \x1b\r\n\x07\x9b\n";
const std::string CONTROL_NAMES_AS_QUESTION_MARKS = " Top     1, gem.     2 pnt. van ?]0;owned?\n"
                                                    " Top     3, gem.     4 pnt. van ?[2J?[Hfake\n"
                                                    " Top     5, gem.     6 pnt. van a?b?c?d\n"
                                                    " Top     7, gem.     8 pnt. van ????\n"
                                                    " Top     9, gem.    10 pnt. van No?l ???\n";

// Each fixture of names on each kind of output: a terminal of another code
// set, a UTF-8 terminal (the PC's own screen, under DOS, for both) and a
// pipe, which gets the bytes as stored whatever the locale.
std::vector<e2e_case> output_kind_cases()
{
    struct shown_as {
        const char *title;
        const std::string *out;
    };
    struct fixture_row {
        const std::string *table;
        const std::string *on_pc_screen;
        shown_as other_code_set, utf8_terminal, pipe;
    };
    const fixture_row rows[] = {
        {&CONTROL_NAMES,
         &CONTROL_NAMES_ON_PC_SCREEN,
         {"TerminalOfAnotherCodeSetShowsControlAndHighBytesAsQuestionMarks",
          &CONTROL_NAMES_AS_QUESTION_MARKS},
         {"Utf8TerminalShowsControlBytesAsThePcsGlyphs", &CONTROL_NAMES_ON_UTF8_TERMINAL},
         {"PipeKeepsEveryByteOfNames", &CONTROL_NAMES_AS_STORED}},
        {&PC_NAMES,
         &PC_NAMES_ON_PC_SCREEN,
         {"TerminalOfAnotherCodeSetShowsLettersAsQuestionMarks", &PC_NAMES_AS_QUESTION_MARKS},
         {"Utf8TerminalShowsNamesAsThePcDrewThem", &PC_NAMES_ON_UTF8_TERMINAL},
         {"PipeKeepsEveryByteOfLetters", &PC_NAMES_AS_STORED}},
    };
    std::vector<e2e_case> cases;
    for (const fixture_row &row : rows) {
        const std::vector<dir_entry> entries = {file("MORVAX.TOP", *row.table)};
        cases.push_back(
            on_terminal({row.other_code_set.title, entries, *row.other_code_set.out, "", 0}, "C",
                        *row.on_pc_screen));
        cases.push_back(
            on_terminal({row.utf8_terminal.title, entries, *row.utf8_terminal.out, "", 0},
                        "C.UTF-8", *row.on_pc_screen));
        cases.push_back(in_locale({row.pipe.title, entries, *row.pipe.out, "", 0}, "C.UTF-8"));
    }
    return cases;
}

} // namespace

std::vector<e2e_case> name_cases()
{
    std::vector<e2e_case> cases = {
        // Git Bash's, MSYS2's and Cygwin's terminals are pipes of names of
        // their own, and take UTF-8; any other pipe gets the bytes as stored.
        on_pipe_named({"MsysTerminalPipeShowsControlBytesAsThePcsGlyphs",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_ON_UTF8_TERMINAL,
                       "",
                       0},
                      "msys-1888ae32e00d56aa-pty0-to-master"),
        on_pipe_named({"CygwinTerminalPipeShowsControlBytesAsThePcsGlyphs",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_ON_UTF8_TERMINAL,
                       "",
                       0},
                      "cygwin-e022582115c10879-pty3-to-master"),
        on_pipe_named({"OtherPipeKeepsEveryByteOfNames",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_AS_STORED,
                       "",
                       0},
                      "msys-1888ae32e00d56aa-pty0-from-master"),
        // Names that sort before and after MSYS's and Cygwin's, with their
        // ending: only those two start a terminal's pipe.
        on_pipe_named({"PipeNamedBeforeMsysKeepsEveryByteOfNames",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_AS_STORED,
                       "",
                       0},
                      "a-1888ae32e00d56aa-pty0-to-master"),
        on_pipe_named({"PipeNamedAfterMsysKeepsEveryByteOfNames",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_AS_STORED,
                       "",
                       0},
                      "x-1888ae32e00d56aa-pty0-to-master"),
        // Only a pipe is a terminal by its name: a file of such a name, at
        // a drive's root where the system names it as it names the pipe,
        // gets the bytes as stored.
        on_file_named({"FileNamedAsMsysPipeKeepsEveryByteOfNames",
                       {file("MORVAX.TOP", CONTROL_NAMES)},
                       CONTROL_NAMES_AS_STORED,
                       "",
                       0},
                      "msys-1888ae32e00d56aa-pty1-to-master"),
        // A code set whose name sorts after UTF-8's is another code set too.
        requiring(on_terminal({"TerminalOfVisciiShowsLettersAsQuestionMarks",
                               {file("MORVAX.TOP", PC_NAMES)},
                               PC_NAMES_AS_QUESTION_MARKS,
                               "",
                               0},
                              "vi_VN.VISCII", PC_NAMES_ON_PC_SCREEN),
                  ability::made_locale),
        on_terminal({"TerminalWithNothingToList", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
                    "C.UTF-8"),
    };
    const std::vector<e2e_case> kinds = output_kind_cases();
    cases.insert(cases.end(), kinds.begin(), kinds.end());
    return cases;
}

} // namespace e2e
