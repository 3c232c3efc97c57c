// Linux's own: a FIFO put under the name of a leased file, and the file
// closed before the first write, seen through /proc.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cases.h"
#include "fixtures.h"
#include "harness.h"
#include "lease_holder.h"

namespace e2e {

namespace {

// Whether `pid` waits in a write to its standard output, as /proc says:
// the call's number, then its first argument, the descriptor. (musl's
// stdio writes with writev.)
bool waits_in_output_write(pid_t pid)
{
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptor;
    return call >> number >> descriptor && (number == SYS_write || number == SYS_writev) &&
           descriptor == "0x1";
}

// Standard output that holds the program in its first write until it is
// let go: a pipe that is full already, or a terminal whose output is
// stopped, as ^S stops it. The reader gets `before` ahead of the listing.
struct held_output {
    int reader = -1;       // the pipe's read end, or the terminal's controller
    int program_side = -1; // the program's standard output
    std::string before;
    bool terminal = false;
};

held_output make_full_pipe()
{
    held_output made;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        return made;
    }
    made.reader = ends[0];
    made.program_side = ends[1];
    const std::string chunk(256, 'x');
    for (ssize_t put = 0; (put = write(made.program_side, chunk.data(), chunk.size())) > 0;) {
        made.before.append(static_cast<std::size_t>(put), 'x');
    }
    (void)fcntl(made.program_side, F_SETFL, 0);
    return made;
}

// Raw, so that the listing arrives as written; stopped at once (tcflow is
// what ^S does, with no wait for the line discipline to take the key).
held_output make_stopped_terminal()
{
    held_output made;
    made.terminal = true;
    const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
        return made;
    }
    const char *name = ptsname(controller);
    const int side = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios mode = {};
    if (side < 0 || tcgetattr(side, &mode) != 0) {
        return made;
    }
    cfmakeraw(&mode);
    if (tcsetattr(side, TCSANOW, &mode) != 0 || tcflow(side, TCOOFF) != 0) {
        return made;
    }
    made.reader = controller;
    made.program_side = side;
    return made;
}

// The score file is closed before the first byte of the listing goes out,
// whatever call writes it: with standard output held, the program stops in
// its first write, and then no descriptor of its names the file. The
// listing follows once the output is let go. Into a pipe the C library
// hands the listing on at its end; to a terminal, a line at a time.
TEST(EndToEndOrder, ScoreFileIsClosedBeforeTheFirstWrite)
{
    if (program_target() != target::posix || !fs::exists("/proc/self/syscall")) {
        GTEST_SKIP() << "only /proc shows a POSIX program's descriptors and the call it waits in";
    }
    const fs::path base = make_base("order");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    const fs::path work = base / "work";
    write_whole(work / "MORVAX.TOP", SAMPLE);
    const held_output outputs[] = {make_full_pipe(), make_stopped_terminal()};
    for (const held_output &output : outputs) {
        SCOPED_TRACE(output.terminal ? "a stopped terminal" : "a full pipe");
        if (output.terminal && output.reader < 0) {
            std::printf("no pseudo-terminal to be had here: %s\n", std::strerror(errno));
            continue;
        }
        ASSERT_GE(output.reader, 0) << std::strerror(errno);
        ASSERT_TRUE(output.terminal || !output.before.empty());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            exec_program(work, base / "stdout", base / "stderr", output.program_side,
                         e2e_case{"Order", {}, "", "", 0});
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool waiting = false;
        while (!(waiting = waits_in_output_write(pid)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(waiting) << "the program never came to wait in its write";
        std::error_code gone;
        for (const auto &entry :
             fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", gone)) {
            EXPECT_NE(fs::read_symlink(entry.path(), gone).filename(), "MORVAX.TOP")
                << entry.path() << " names the score file";
        }
        if (output.terminal) {
            (void)tcflow(output.program_side, TCOON);
        }
        close(output.program_side);
        const std::string out = drain(output.reader);
        close(output.reader);
        int wait_status = 0;
        ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
        EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
        EXPECT_EQ(out, output.before + with_line_ends(SAMPLE_OUT));
    }
    fs::remove_all(base);
}

// A FIFO that the holder of a lease puts under the name, once the program's
// open has broken the lease and before the holder lets it go, is never
// waited on: the run ends at once with the open failure. The interposer
// holds back any open that may wait until the FIFO stands there, so that a
// program that made one would meet it.
TEST(EndToEndLease, FifoPutUnderTheNameOnTheBreakIsNeverWaitedOn)
{
    if (program_target() != target::posix || program().interposer.empty()) {
        GTEST_SKIP() << "only a POSIX program of this machine's takes the interposer";
    }
    // Well within ctest's limit for a case, far beyond a run's milliseconds.
    constexpr std::chrono::milliseconds LIMIT{20000};
    const fs::path base = make_base("lease");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    const fs::path work = base / "work";
    write_whole(work / "MORVAX.TOP", SAMPLE);
    ASSERT_EQ(mkfifo((base / "pipe").c_str(), 0600), 0) << std::strerror(errno);
    lease_holder lease(work / "MORVAX.TOP", base / "pipe");
    if (!lease.taken()) {
        fs::remove_all(base);
        GTEST_SKIP() << "no write lease can be had on a file under " << base.parent_path();
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setenv("GREMSEL_TEST_HOLD_BLOCKING_OPEN", "1", 1) != 0) {
            _exit(126);
        }
        exec_program(work, base / "stdout", base / "stderr", -1, e2e_case{"Fifo", {}, "", "", 0});
    }
    int wait_status = 0;
    ASSERT_TRUE(wait_within(pid, LIMIT, &wait_status)) << "the run waited on the FIFO";
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
    EXPECT_EQ(read_whole(base / "stdout"), "");
    EXPECT_EQ(read_whole(base / "stderr"), with_line_ends(OPEN_FAILURE));
    EXPECT_TRUE(lease.broken()) << "no open of the program broke the lease";
    fs::remove_all(base);
}

} // namespace

} // namespace e2e
