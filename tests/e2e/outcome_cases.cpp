// What a run says of each file of tests/fixture/outcomes.txt named
// MORVAX.TOP, the table the page's tests read too: through a pipe, the
// listing or the message alone, on every build; on the console of its own
// that Explorer gives gremsel.exe, the line the page says of it, in English
// and in Dutch, after the listing or the message and before the prompt.
#include <cctype>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cases.h"
#include "layout_reading.h"
#include "outcome_table.h"

namespace e2e {

namespace {

const std::string KEY_PROMPT_ROW = "Press any key to close this window . . .\n";
const std::string DUTCH_KEY_PROMPT_ROW =
    "Druk op een willekeurige toets om dit venster te sluiten . . .\n";

// The console's own rows of each outcome: [English, Dutch].
const std::map<std::string, std::vector<std::string>> WINDOW_ROWS = {
    {"scores", {"", ""}},
    {"empty",
     {"The score file has no scores yet.\n"
      "Play the game to set a score, then start gremsel.exe again.\n",
      "Het scorebestand bevat nog geen scores.\n"
      "Speel het spel om een score te halen en start gremsel.exe daarna opnieuw.\n"}},
    {"damaged",
     {"This score file is incomplete or damaged.\n"
      "The game does not write a file like this. If you have an earlier copy of it,\n"
      "put that in the game's folder in its place.\n",
      "Dit scorebestand is onvolledig of beschadigd.\n"
      "Zo'n bestand schrijft het spel niet. Heb je er een eerdere kopie van, zet die\n"
      "dan in plaats hiervan in de map van het spel.\n"}},
    {"not_allowed",
     {"gremsel.exe was not allowed to read the score file.\n"
      "Copy it to a folder you can open, such as Documents, put gremsel.exe beside\n"
      "the copy and start it there.\n",
      "gremsel.exe mocht het scorebestand niet lezen.\n"
      "Kopieer het naar een map die je kunt openen, zoals Documenten, zet\n"
      "gremsel.exe naast de kopie en start het daar.\n"}},
};

// The bytes that `hex` spells, two digits a byte.
std::string from_hex(const std::string &hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Writes the pieces of a row's first-bytes over `bytes`: pieces joined by
// '+', each bytes in hex, then "xN" for N times over, then "@AT" for where
// it starts, else where the piece before it ended.
void write_pieces(const std::string &field, std::string *bytes)
{
    std::size_t at = 0;
    std::istringstream pieces(field);
    std::string piece;
    while (std::getline(pieces, piece, '+')) {
        const std::size_t start = piece.find('@');
        if (start != std::string::npos) {
            at = std::stoul(piece.substr(start + 1));
            piece.erase(start);
        }
        const std::size_t times_at = piece.find('x');
        const std::size_t times =
            times_at == std::string::npos ? 1 : std::stoul(piece.substr(times_at + 1));
        std::string written;
        for (std::size_t i = 0; i < times; ++i) {
            written += from_hex(piece.substr(0, times_at));
        }
        if (at + written.size() > bytes->size()) {
            throw std::runtime_error(
                "tests/fixture/outcomes.txt: first bytes past the file's end: " + field);
        }
        bytes->replace(at, written.size(), written);
        at += written.size();
    }
}

// What the console's screen shows of `text`: a row keeps no blanks at
// its end.
std::string on_screen(const std::string &text)
{
    std::string rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        rows += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return rows;
}

struct outcome_row {
    std::string id;
    std::string name;
    std::string bytes;
    std::string state;
    std::size_t rows;
    std::string outcome;
};

std::vector<outcome_row> read_outcome_rows()
{
    std::istringstream in(OUTCOME_TABLE);
    std::vector<outcome_row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        outcome_row row;
        std::string size;
        std::string first;
        fields >> row.id >> std::quoted(row.name) >> size >> first >> row.state >> row.rows >>
            row.outcome;
        if (!fields) {
            throw std::runtime_error(
                "tests/fixture/outcomes.txt: a row of seven fields expected: " + line);
        }
        if (std::isdigit(static_cast<unsigned char>(size[0])) != 0) {
            row.bytes = std::string(std::stoul(size), '\0');
        } else if (size == SAMPLE_FILE_NAME) {
            row.bytes = from_hex(SAMPLE_FILE_HEX);
        } else {
            throw std::runtime_error("tests/fixture/outcomes.txt names a file the cases lack: " +
                                     size);
        }
        if (first != "-") {
            write_pieces(first, &row.bytes);
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        throw std::runtime_error("no rows in tests/fixture/outcomes.txt");
    }
    return rows;
}

// "twenty-five" as "TwentyFive", for a test's name.
std::string title_of(const std::string &id)
{
    std::string title;
    bool upper = true;
    for (const char c : id) {
        if (c == '-') {
            upper = true;
            continue;
        }
        title += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return title;
}

} // namespace

std::vector<e2e_case> outcome_cases()
{
    std::vector<e2e_case> cases;
    for (const outcome_row &row : read_outcome_rows()) {
        if (row.name != "MORVAX.TOP" || row.state == "removed") {
            continue;
        }
        const bool locked = row.state == "locked";
        dir_entry entry = file(row.name, row.bytes);
        if (locked) {
            entry = with_mode(entry, fs::perms::none);
        }
        const layout_listing listed = list_by_layout(row.bytes);
        if (!locked && listed.entries != row.rows) {
            throw std::runtime_error("tests/fixture/outcomes.txt: " + row.id + " lists " +
                                     std::to_string(listed.entries) + " rows, not " +
                                     std::to_string(row.rows));
        }
        // The sample's listing is written out by hand beside it.
        if (row.bytes == from_hex(SAMPLE_FILE_HEX) && listed.text != SAMPLE_LISTING) {
            throw std::runtime_error("examples/listing.txt is not what the layout lists of "
                                     "examples/MORVAX.TOP");
        }
        const std::string out = locked ? "" : listed.text;
        const std::string err = locked ? OPEN_FAILURE : "";
        const int status = locked ? 1 : 0;
        const std::vector<std::string> &lines = WINDOW_ROWS.at(row.outcome);
        const std::string title = "Outcome" + title_of(row.id);
        auto held = [&](const e2e_case &c) {
            return locked ? requiring(c, ability::read_permission) : c;
        };
        // The screen: the listing or the message, the console's own line,
        // the prompt.
        auto screen = [&](const std::string &line, const std::string &prompt) {
            std::string rows = on_screen(out);
            rows += err;
            rows += line;
            rows += prompt;
            return rows;
        };
        cases.push_back(held({title + "ThroughPipe", {entry}, out, err, status}));
        cases.push_back(held(waiting(
            {title + "ExplorerStart", {entry}, screen(lines[0], KEY_PROMPT_ROW), "", status},
            "explorer")));
        cases.push_back(held(in_locale(waiting({title + "ExplorerStartDutchUser",
                                                {entry},
                                                screen(lines[1], DUTCH_KEY_PROMPT_ROW),
                                                "",
                                                status},
                                               "explorer"),
                                       "nl_NL.UTF-8")));
    }
    return cases;
}

} // namespace e2e
