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

// A pipe that takes no more: the program's first write to it waits until
// the test reads.
struct full_pipe {
    int reader = -1;
    int writer = -1;
    std::size_t filled = 0;
};

full_pipe make_full_pipe()
{
    full_pipe made;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        return made;
    }
    made.reader = ends[0];
    made.writer = ends[1];
    const std::string chunk(256, 'x');
    for (ssize_t put = 0; (put = write(made.writer, chunk.data(), chunk.size())) > 0;) {
        made.filled += static_cast<std::size_t>(put);
    }
    (void)fcntl(made.writer, F_SETFL, 0);
    return made;
}

// The score file is closed before the first byte of the listing goes out,
// whatever call writes it: with standard output a pipe that is full
// already, the program stops in its first write, and then no descriptor of
// its names the file. The listing follows once the pipe is drained. (Into a
// pipe the C library hands the listing on at its end; a terminal, which
// gets each line at once, fills at a pace of the kernel's own, so no case
// stops a program on one.)
TEST(EndToEndOrder, ScoreFileIsClosedBeforeTheFirstWrite)
{
    if (program_target() != target::posix || !fs::exists("/proc/self/syscall")) {
        GTEST_SKIP() << "only /proc shows a POSIX program's descriptors and the call it waits in";
    }
    const fs::path base = make_base("order");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    const fs::path work = base / "work";
    fs::create_directory(work);
    write_whole(work / "MORVAX.TOP", SAMPLE);
    const full_pipe output = make_full_pipe();
    ASSERT_GE(output.writer, 0) << std::strerror(errno);
    ASSERT_GT(output.filled, 0U);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        exec_program(work, base / "stdout", base / "stderr", output.writer,
                     e2e_case{"Order", {}, "", "", 0});
    }
    close(output.writer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    while (!(waiting = waits_in_output_write(pid)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(waiting) << "the program never came to wait in its write";
    std::error_code gone;
    for (const auto &entry :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", gone)) {
        EXPECT_NE(fs::read_symlink(entry.path(), gone).filename(), "MORVAX.TOP")
            << entry.path() << " names the score file";
    }
    const std::string out = drain(output.reader);
    close(output.reader);
    int wait_status = 0;
    ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    EXPECT_EQ(out, std::string(output.filled, 'x') + with_line_ends(SAMPLE_OUT));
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
    fs::create_directory(work);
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
