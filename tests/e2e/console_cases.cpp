// The Windows console: a start from Explorer waits for a key so that what
// the run said stays on screen, and no other start does.
#include <string>
#include <vector>

#include "cases.h"
#include "fixtures.h"

namespace e2e {

namespace {

// The last row of a console that waits for a key.
const std::string KEY_PROMPT_ROW = "Press any key to close this window . . .\n";
const std::string DUTCH_KEY_PROMPT_ROW =
    "Druk op een willekeurige toets om dit venster te sluiten . . .\n";
// The rows that only a console of its own shows: after the message that
// the file cannot be opened, where the program belongs; for a table with
// no entries, that it has none.
const std::string PLACE_HINT_ROW =
    "Put gremsel.exe in the game's folder, beside MORVAX.TOP, and start it there.\n";
const std::string DUTCH_PLACE_HINT_ROW =
    "Zet gremsel.exe in de map van het spel, naast MORVAX.TOP, en start het daar.\n";
const std::string EMPTY_TABLE_ROW = "The score file has no scores yet.\n"
                                    "Play the game to set a score, then start gremsel.exe again.\n";
const std::string DUTCH_EMPTY_TABLE_ROW =
    "Het scorebestand bevat nog geen scores.\n"
    "Speel het spel om een score te halen en start gremsel.exe daarna opnieuw.\n";
// A file the game did not write as it is.
const std::string DAMAGED_ROWS =
    "This score file is incomplete or damaged.\n"
    "The game does not write a file like this. If you have an earlier copy of it,\n"
    "put that in the game's folder in its place.\n";
// A folder of the file's name is said to be one.
const std::string FOLDER_HINT_ROWS =
    "MORVAX.TOP here is a folder, not a file. Put gremsel.exe in the game's folder,\n"
    "beside the file MORVAX.TOP, and start it there.\n";
const std::string DUTCH_FOLDER_HINT_ROWS =
    "MORVAX.TOP is hier een map, geen bestand.\n"
    "Zet gremsel.exe in de map van het spel, naast het bestand MORVAX.TOP,\n"
    "en start het daar.\n";

// Every key but the modifiers, the locks and the system's keys ends the
// wait, the keys Ctrl+C and Ctrl+Break (typed as key records) too, and so
// does a CTRL_C_EVENT signal; each keeps the run's status, after a listing
// and after the message.
std::vector<e2e_case> explorer_key_cases()
{
    struct key_row {
        const char *typing;
        const char *after_listing;
        const char *after_message;
    };
    const key_row rows[] = {
        {"x", "ExplorerStartWaitsAfterListing", "ExplorerStartWaitsAfterMessage"},
        {"esc", "ExplorerStartEscEndsWaitAfterListing", "ExplorerStartEscEndsWait"},
        {"tab", "ExplorerStartTabEndsWaitAfterListing", "ExplorerStartTabEndsWait"},
        {"backspace", "ExplorerStartBackspaceEndsWaitAfterListing",
         "ExplorerStartBackspaceEndsWait"},
        {"ctrl-c", "ExplorerStartCtrlCAfterListing", "ExplorerStartCtrlCAfterMessage"},
        {"ctrl-break", "ExplorerStartCtrlBreakAfterListing", "ExplorerStartCtrlBreakAfterMessage"},
        {"ctrl-c-event", "ExplorerStartCtrlCEventAfterListing",
         "ExplorerStartCtrlCEventAfterMessage"},
    };
    const std::string after_listing = OTHER_OUT + KEY_PROMPT_ROW;
    const std::string after_message = OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW;
    std::vector<e2e_case> cases;
    for (const key_row &row : rows) {
        cases.push_back(
            waiting({row.after_listing, {file("MORVAX.TOP", OTHER)}, after_listing, "", 0},
                    "explorer", row.typing));
        cases.push_back(
            waiting({row.after_message, {}, after_message, "", 1}, "explorer", row.typing));
    }
    return cases;
}

} // namespace

std::vector<e2e_case> console_cases()
{
    std::vector<e2e_case> cases = {
        // newcons, on the program's console to send a signal, takes the signal
        // too: it ends only once its own handler has run, however late wine
        // starts the thread for that. One that ended first lost the thread,
        // and wine said so on the case's standard error.
        meeting(waiting({"ExplorerStartCtrlCEventWithOurHandlerLate",
                         {file("MORVAX.TOP", OTHER)},
                         OTHER_OUT + KEY_PROMPT_ROW,
                         "",
                         0},
                        "explorer", "ctrl-c-event"),
                fault::signal_thread_late),
        // On a console of its own the run waits for a key, so that what it said
        // stays on screen; anywhere else it ends at once, as always.
        // The prompt speaks the user's language (wine takes it from LC_ALL)
        // where that is Dutch, English otherwise; the run's status is as ever.
        in_locale(waiting({"ExplorerStartDutchUserAfterListing",
                           {file("MORVAX.TOP", OTHER)},
                           OTHER_OUT + DUTCH_KEY_PROMPT_ROW,
                           "",
                           0},
                          "explorer"),
                  "nl_NL.UTF-8"),
        in_locale(waiting({"ExplorerStartDutchUserAfterMessage",
                           {},
                           OPEN_FAILURE + DUTCH_PLACE_HINT_ROW + DUTCH_KEY_PROMPT_ROW,
                           "",
                           1},
                          "explorer"),
                  "nl_BE.UTF-8"),
        in_locale(waiting({"ExplorerStartBritishUserAfterMessage",
                           {},
                           OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                           "",
                           1},
                          "explorer"),
                  "en_GB.UTF-8"),
        // Mouse, focus, menu and buffer-size events, the lone modifiers and
        // locks, the Windows and Menu keys and a key's release each leave it
        // waiting; the Enter after them ends it.
        waiting({"ExplorerStartWaitsThroughNotKeys",
                 {},
                 OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                 "",
                 1},
                "explorer", "not-keys"),
        // Windows refuses UTF-8 with any flag but MB_ERR_INVALID_CHARS, and
        // wine takes it: the listing shows on a console as Windows answers.
        meeting(waiting({"ExplorerStartListsUnderWindowsUtf8Flags",
                         {file("MORVAX.TOP", OTHER)},
                         OTHER_OUT + KEY_PROMPT_ROW,
                         "",
                         0},
                        "explorer"),
                fault::windows_utf8_flags),
        // Without the event that a console signal sets (a system out of
        // handles), the wait is for the key alone, and still waits.
        meeting(waiting({"ExplorerStartWithoutSignalEventWaitsThroughNotKeys",
                         {},
                         OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                         "",
                         1},
                        "explorer", "not-keys"),
                fault::no_wait_event),
        waiting({"ExplorerStartWaitsThroughNotKeysQueuedTogether",
                 {},
                 OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                 "",
                 1},
                "explorer", "not-keys-at-once"),
        // A language after Dutch in Windows' numbering is not Dutch.
        in_locale(waiting({"ExplorerStartPolishUserAfterMessage",
                           {},
                           OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                           "",
                           1},
                          "explorer"),
                  "pl_PL.UTF-8"),
        waiting({"ExplorerStartDropsKeysTypedAhead",
                 {file("MORVAX.TOP", OTHER)},
                 OTHER_OUT + KEY_PROMPT_ROW,
                 "",
                 0},
                "explorer", "typed-ahead"),
        // An empty table says so there, and waits.
        waiting({"ExplorerStartEmptyTableSaysSoAndWaits",
                 {file("MORVAX.TOP", build_table({}))},
                 EMPTY_TABLE_ROW + KEY_PROMPT_ROW,
                 "",
                 0},
                "explorer"),
        in_locale(waiting({"ExplorerStartDutchUserEmptyTable",
                           {file("MORVAX.TOP", build_table({}))},
                           DUTCH_EMPTY_TABLE_ROW + DUTCH_KEY_PROMPT_ROW,
                           "",
                           0},
                          "explorer"),
                  "nl_NL.UTF-8"),
        // A read that fails after the open says all there is: the file is
        // where it belongs, and what it holds is unknown.
        meeting(waiting({"ExplorerStartReadFailureSaysNoMore",
                         {file("MORVAX.TOP", OTHER)},
                         READ_FAILURE + KEY_PROMPT_ROW,
                         "",
                         1},
                        "explorer"),
                fault::read_error),
        // A listing the console refuses says all there is too: nothing of
        // the file reached the screen, so nothing is said of it.
        meeting(waiting({"ExplorerStartWriteFailureSaysNoMore",
                         {file("MORVAX.TOP", std::string(1, '\x19') + std::string(681, '\0'))},
                         WRITE_FAILURE + KEY_PROMPT_ROW,
                         "",
                         1},
                        "explorer"),
                fault::console_write_error),
        // A read that gives less than the file held at its open is no
        // record, even when the open found a record's size.
        meeting(waiting({"ExplorerStartShorterReadThanOpenSaysDamaged",
                         {file("MORVAX.TOP", OTHER.substr(0, 341))},
                         DAMAGED_ROWS + KEY_PROMPT_ROW,
                         "",
                         0},
                        "explorer"),
                fault::shrunk_after_open),
        // A folder where the file belongs is named as one.
        waiting({"ExplorerStartFolderSaysSo",
                 {directory("MORVAX.TOP")},
                 OPEN_FAILURE + FOLDER_HINT_ROWS + KEY_PROMPT_ROW,
                 "",
                 1},
                "explorer"),
        in_locale(waiting({"ExplorerStartDutchUserFolder",
                           {directory("MORVAX.TOP")},
                           OPEN_FAILURE + DUTCH_FOLDER_HINT_ROWS + DUTCH_KEY_PROMPT_ROW,
                           "",
                           1},
                          "explorer"),
                  "nl_NL.UTF-8"),
        // Only what the console shows is worth the wait: a listing sent to a
        // file is not, an empty one neither, a message on the console is.
        started({"ExplorerStartEmptyTableToFileDoesNotWait",
                 {file("MORVAX.TOP", build_table({}))},
                 "",
                 "",
                 0},
                "stdout-file"),
        started({"ExplorerStartListingToFileDoesNotWait",
                 {file("MORVAX.TOP", SAMPLE)},
                 SAMPLE_OUT,
                 "",
                 0},
                "stdout-file"),
        waiting({"ExplorerStartMessageWithListingToFileWaits",
                 {},
                 OPEN_FAILURE + PLACE_HINT_ROW + KEY_PROMPT_ROW,
                 "",
                 1},
                "stdout-file"),
        started(
            {"ExplorerStartIntoFilesDoesNotWait", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
            "output-file"),
        started({"ExplorerStartFromNulDoesNotWait", {file("MORVAX.TOP", OTHER)}, "", "", 0},
                "input-nul"),
        started({"ExplorerStartFromFileDoesNotWait", {}, "", "", 1}, "input-file"),
        started({"SharedNewConsoleDoesNotWait", {file("MORVAX.TOP", OTHER)}, "", "", 0}, "shared"),
    };
    const std::vector<e2e_case> keys = explorer_key_cases();
    cases.insert(cases.end(), keys.begin(), keys.end());
    return cases;
}

} // namespace e2e
