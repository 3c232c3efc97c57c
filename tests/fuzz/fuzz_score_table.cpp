// Feeds any bytes through the lister's own read and print steps, as if they
// were the score file, and checks what must hold for every input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layout_reading.h"
#include "lister.h"

namespace {

[[noreturn]] void violated(const char *property)
{
    (void)std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

void expect(bool holds, const char *property)
{
    if (!holds) {
        violated(property);
    }
}

// Lists `bytes` from a heap copy of exactly their length, so that
// AddressSanitizer sees any read past the end of the file's contents.
std::string list_bytes(const std::uint8_t *bytes, std::size_t size, terminal shown_on)
{
    auto *copy = static_cast<unsigned char *>(std::malloc(size == 0 ? 1 : size));
    expect(copy != nullptr, "memory for the input");
    if (size != 0) {
        std::memcpy(copy, bytes, size);
    }
    static score_table table;
    table = score_table{};
    decode_score_table(copy, size, &table);
    std::free(copy);

    static char text[LISTING_CAPACITY];
    const std::size_t length = format_listing(&table, shown_on, text);
    return {text, length};
}

// Whether every line of `text` is one entry: it begins with " Top ".
bool every_line_is_an_entry(const std::string &text, std::size_t *lines)
{
    *lines = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++*lines;
        if (text.compare(at, 5, " Top ") != 0) {
            return false;
        }
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string listing = list_bytes(data, size, terminal::none);

    if (size < SCORE_TABLE_SIZE) {
        expect(listing.empty(), "a short file lists nothing");
        return 0;
    }
    const layout_listing reference = list_by_layout(data, size);
    expect(listing == reference.text, "the listing matches the layout");
    if (!reference.name_has_line_feed) {
        std::size_t lines = 0;
        expect(every_line_is_an_entry(listing, &lines), "every line begins with \" Top \"");
        expect(lines <= std::size_t{MAX_ENTRIES}, "at most 20 lines");
    }

    // Neither the game's own block nor anything past the record may show.
    std::string changed(reinterpret_cast<const char *>(data), size);
    const std::size_t pick = data[size - 1] % UNLISTED_SIZE;
    changed[UNLISTED_OFFSET + pick] = static_cast<char>(changed[UNLISTED_OFFSET + pick] ^ 0x5A);
    for (std::size_t i = SCORE_TABLE_SIZE; i < size; ++i) {
        changed[i] = static_cast<char>(~changed[i]);
    }
    expect(list_bytes(reinterpret_cast<const std::uint8_t *>(changed.data()), changed.size(),
                      terminal::none) == listing,
           "unlisted bytes and bytes past the record change nothing");

    // On the PC's screen only a name's control bytes change, each into '?'.
    // With no line feed in a name, each line's name follows its first
    // " pnt. van ", since the numbers before it hold only digits, signs and
    // blanks.
    const std::string shown = list_bytes(data, size, terminal::pc_screen);
    expect(shown.size() == listing.size(), "on the PC's screen, the listing keeps its length");
    if (!reference.name_has_line_feed) {
        std::string expected = listing;
        for (std::size_t at = 0; at < expected.size(); at = expected.find('\n', at) + 1) {
            const std::size_t end = expected.find('\n', at);
            for (std::size_t i = expected.find(" pnt. van ", at) + 10; i < end; ++i) {
                const auto byte = static_cast<unsigned char>(expected[i]);
                if (byte < 0x20 || byte == 0x7F) {
                    expected[i] = '?';
                }
            }
        }
        expect(shown == expected, "on the PC's screen, control bytes of names show as '?'");
    }

    // No other terminal gets a control byte from a name, in UTF-8 a C1
    // control (U+0080 to U+009F) included: the line feeds are the lines'.
    for (const terminal kind : {terminal::utf8, terminal::ascii}) {
        const std::string text = list_bytes(data, size, kind);
        expect(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) ==
                   reference.entries,
               "on a terminal, one line per entry");
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            expect(byte == '\n' || (byte >= 0x20 && byte != 0x7F), "no control byte on a terminal");
            expect(kind == terminal::utf8 || byte < 0x80, "only ASCII on another terminal");
            expect(byte != 0xC2 || i + 1 == text.size() ||
                       static_cast<unsigned char>(text[i + 1]) >= 0xA0,
                   "no C1 control on a UTF-8 terminal");
        }
    }
    return 0;
}
