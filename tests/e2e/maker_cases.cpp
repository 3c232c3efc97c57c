// What the target's own test tool (the interposer, a launcher) does with a
// fault it is asked for and does not make: it refuses the run with status
// 125, as a launcher refuses what it cannot do, so that a case never passes
// as a run that met no fault.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fault_rows.h"
#include "harness.h"

namespace e2e {

namespace {

// A fault that the table gives nobody on this target: known by name, made
// by none of its makers.
const char *fault_nobody_makes_here()
{
    const auto t = static_cast<std::size_t>(program_target());
    for (const fault_row &row : FAULTS) {
        if (row.by[t] == NOBODY) {
            return row.name;
        }
    }
    return nullptr;
}

TEST(EndToEndMaker, RefusesAFaultItDoesNotMake)
{
    if (program_target() == target::posix && program().interposer.empty()) {
        GTEST_SKIP() << "no interposer built for this program's machine";
    }
    constexpr std::chrono::milliseconds LIMIT{60000};
    const e2e_case plain{"Maker", {}, "", "", 0};
    // Each way a tool starts the program, where it has more than one.
    const std::vector<e2e_case> starts = {plain, started(plain, "explorer"), on_cpu(plain, "386")};
    const char *names[] = {"no-such-fault", "disk_full", fault_nobody_makes_here()};
    const fs::path base = make_base("maker");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    int tried = 0;
    for (const e2e_case &start : starts) {
        if (reason_to_skip(start) != nullptr) {
            continue;
        }
        for (const char *name : names) {
            if (name == nullptr) {
                continue;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                exec_program(base / "work", base / "stdout", base / "stderr", -1, start, name);
            }
            int wait_status = 0;
            ASSERT_TRUE(pid > 0 && wait_within(pid, LIMIT, &wait_status)) << name << " hung";
            const std::string err = read_whole(base / "stderr");
            EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 125)
                << name << ", started as " << (start.start.empty() ? "plain" : start.start)
                << start.cpu << ": " << err;
            EXPECT_NE(err.find(std::string("no such fault here: ") + name), std::string::npos)
                << err;
            EXPECT_EQ(read_whole(base / "stdout"), "");
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
    fs::remove_all(base);
}

} // namespace

} // namespace e2e
