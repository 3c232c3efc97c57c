// POSIX: file names tell letter case apart, so a table copied from DOS media
// under another case is looked for by hand.
#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os_posix_open.h"
#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

namespace {

constexpr char ASCII_CASE_OFFSET = 'a' - 'A';

char to_ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ASCII_CASE_OFFSET) : c;
}

// Folds ASCII letters only: names are bytes, and no locale may widen a match.
bool equal_ignoring_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (to_ascii_upper(*a) != to_ascii_upper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// Symlinks are followed: a link to a table is a normal way to share one.
// Only chooses among names; what is read is checked once it is open.
bool is_regular_file(const char *name)
{
    struct stat info = {};
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

// Any entry, a dangling symlink included.
bool entry_exists(const char *name)
{
    struct stat info = {};
    return lstat(name, &info) == 0;
}

// Only a regular file is read, under either name: a FIFO would block the
// run until a writer came, and a device holds no table. The name is opened
// without waiting on a FIFO or taking a terminal, and what that open holds
// is checked, so that nothing swapped in under the name after a look at it
// is read. Then the descriptor blocks again, so that its read waits where
// a lock asks any reader to.
bool open_regular_file(const char *name)
{
    const int descriptor = open_without_waiting(name);
    if (descriptor < 0) {
        return false;
    }
    struct stat info = {};
    std::FILE *stream = nullptr;
    // Cleared only where it is set: a WASI host may keep no such flag, and
    // change none.
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
        ((flags & O_NONBLOCK) == 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)) {
        stream = fdopen(descriptor, "rb");
    }
    if (stream == nullptr) {
        (void)close(descriptor);
        return false;
    }
    use_score_stream(stream);
    return true;
}

// Tables copied from DOS media often arrive as morvax.top or Morvax.Top: take
// the regular file whose name matches ignoring case, the first in byte
// order when there are several, so the choice does not depend on the order
// the directory happens to list them in.
bool find_score_file_variant(char (&variant)[sizeof SCORE_FILE])
{
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        return false;
    }
    variant[0] = '\0';
    for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (!equal_ignoring_case(name, SCORE_FILE) ||
            (variant[0] != '\0' && std::strcmp(name, variant) >= 0) || !is_regular_file(name)) {
            continue;
        }
        // A match has the length of SCORE_FILE, so it fits exactly.
        std::strcpy(variant, name);
    }
    (void)closedir(dir);
    return variant[0] != '\0';
}

} // namespace

// A terminal outlives the run; nothing is left to arrange.
void begin_run() {}

// What a run lists and its messages are all it says.
void note_outcome(const run_outcome & /*outcome*/) {}

// An entry with the exact name wins, even one that cannot be read, whatever
// the order of the directory; only without one are the variants looked at.
bool open_score_file()
{
    if (entry_exists(SCORE_FILE)) {
        return open_regular_file(SCORE_FILE);
    }
    char variant[sizeof SCORE_FILE];
    return find_score_file_variant(variant) && open_regular_file(variant);
}

// The locale is read only for a terminal, so that what goes into a pipe or a
// file depends on no variable of the environment.
terminal output_terminal()
{
    if (isatty(STDOUT_FILENO) == 0) {
        return terminal::none;
    }
    (void)std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? terminal::utf8 : terminal::ascii;
}

// Not retried or reported here: the stream's error flag keeps a failure for
// close_output.
void write_output(const char *text, std::size_t length)
{
    (void)std::fwrite(text, 1, length, stdout);
}

void write_error(const char *text, std::size_t length)
{
    (void)std::fwrite(text, 1, length, stderr);
}
