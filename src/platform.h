// What a run needs from the system under it. Each platform answers these in
// a file of its own, which the build picks; the record and the lister are
// the same code everywhere.
#ifndef GREMSEL_PLATFORM_H
#define GREMSEL_PLATFORM_H

#include <cstddef>

struct score_table;

// The first step of every run, before the score file is opened. On Windows,
// on a console that closes with the run, it arranges the wait for a key
// after the run; elsewhere it does nothing.
void begin_run();

// Opens the score file in the current directory for reading only; false when
// it cannot be opened, a directory in its place included.
bool open_score_file();

// Reads from the start of the open score file until `size` bytes have
// arrived or the file ends, and sets `arrived` to how many did; false when
// the read failed with an I/O error.
bool read_score_file(unsigned char *buffer, std::size_t size, std::size_t *arrived);

void close_score_file();

// What standard output shows a name's bytes on. A terminal may take a byte
// as a command rather than a character, so each kind gets only what it shows
// as text.
enum class terminal {
    none,      // a pipe, a file, a printer: every byte as stored
    ascii,     // a terminal of another code set: printable ASCII alone
    utf8,      // a terminal or console that takes Unicode, from UTF-8
    pc_screen, // the PC's own screen, which draws its character set itself
};

// Which kind of terminal standard output is. On POSIX this reads the locale
// (LC_ALL, LC_CTYPE, LANG), and only when standard output is a terminal.
terminal output_terminal();

// Writes to standard output as text: each "\n" becomes the platform's line
// end. On a console that takes Unicode, `text` is UTF-8. A failure is kept,
// not reported, until close_output.
void write_output(const char *text, std::size_t length);

// Delivers and closes standard output; false when any of it was lost.
bool close_output();

// Writes one whole message to standard error as text.
void write_error(const char *text, std::size_t length);

// What the run came to, as the lister tells the edge before it writes
// anything of it: the step that failed, or the table that a read gave and
// how many bytes of a record arrived for it. The Windows console of a run's
// own chooses the line it adds by it; the other edges take no note.
enum class run_step { none, open, read, write };
struct run_outcome {
    run_step failed;
    const score_table *table; // when nothing failed
    std::size_t arrived;
};
void note_outcome(const run_outcome &outcome);

[[noreturn]] void exit_program(int status);

#endif
