// What is under the name may change between a look at it and the open.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {

namespace {

// Swaps a named pipe and a table in turns over MORVAX.TOP, as fast as it
// can, until killed: each rename puts the other in place at once.
[[noreturn]] void swap_forever(const fs::path &work)
{
    const std::string name = (work / "MORVAX.TOP").string();
    const std::string spare = (work / "spare").string();
    // The table stands there first: a rename onto a link to the same file
    // would leave the spare name behind.
    const std::string kinds[] = {(work / "pipe").string(), (work / "table").string()};
    for (;;) {
        for (const std::string &kind : kinds) {
            if (link(kind.c_str(), spare.c_str()) != 0 ||
                rename(spare.c_str(), name.c_str()) != 0) {
                _exit(1);
            }
        }
    }
}

// What is under the name may change between a look at it and the open:
// each run lists the table or refuses the pipe, and none waits on the pipe.
TEST(EndToEndRace, PipeSwappedInUnderTheNameIsNeverWaitedOn)
{
    const target t = program_target();
    if (t != target::posix && t != target::wasi) {
        GTEST_SKIP() << "a named pipe is a POSIX file's kind";
    }
    constexpr int RUNS = 40;
    // A run takes milliseconds, and under valgrind well under a second.
    constexpr std::chrono::milliseconds LIMIT{10000};
    const fs::path base = make_base("race");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    const fs::path work = base / "work";
    write_whole(work / "table", SAMPLE);
    ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_EQ(link((work / "table").c_str(), (work / "MORVAX.TOP").c_str()), 0);
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        swap_forever(work);
    }
    int listed = 0;
    int refused = 0;
    {
        const killed_at_end swaps{swapper};
        const e2e_case plain{"Race", {}, "", "", 0};
        for (int run = 0; run < RUNS; ++run) {
            const pid_t pid = fork();
            if (pid == 0) {
                exec_program(work, base / "stdout", base / "stderr", -1, plain);
            }
            int wait_status = 0;
            ASSERT_TRUE(pid > 0 && wait_within(pid, LIMIT, &wait_status))
                << "run " << run << " hung";
            const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
            const std::string out = read_whole(base / "stdout");
            const std::string err = read_whole(base / "stderr");
            if (status == 0) {
                EXPECT_EQ(out, with_line_ends(SAMPLE_OUT));
                EXPECT_EQ(err, "");
                ++listed;
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(out, "");
                EXPECT_EQ(err, with_line_ends(OPEN_FAILURE));
                ++refused;
            }
        }
        int swapper_status = 0;
        EXPECT_EQ(waitpid(swapper, &swapper_status, WNOHANG), 0) << "the swaps stopped";
    }
    std::printf("%d runs listed the table, %d refused the pipe\n", listed, refused);
    fs::remove_all(base);
}

} // namespace

} // namespace e2e
