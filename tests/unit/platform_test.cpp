// The platform edge's calls on a real score file, each case in a fresh
// directory of its own, as the program runs in the game's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform.h"
#include "score_table.h"
#include "table_fixture.h"

namespace fs = std::filesystem;

namespace {

// Leaves the test's own directory as it found it.
class ScoreFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string dir = (fs::temp_directory_path() / "gremsel-unit-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        work_ = dir;
        previous_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(work_);
    }
    static void write_score_file(const std::string &bytes)
    {
        std::FILE *file = std::fopen("MORVAX.TOP", "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        EXPECT_EQ(std::fclose(file), 0);
    }

  private:
    fs::path work_;
    fs::path previous_;
};

// Only as much as a record is read, however long the file: the buffer is
// exactly a record, with a guard after it that must stay untouched.
TEST_F(ScoreFile, ReadsUpToOneRecordFromTheStart)
{
    const std::size_t lengths[] = {0, 1, 681, 682, 700, 4096};
    for (const std::size_t length : lengths) {
        fixture_table fixture = full_table(7);
        fixture.length = length;
        const std::string bytes = build_table(fixture);
        write_score_file(bytes);
        ASSERT_TRUE(open_score_file()) << length;
        unsigned char raw[SCORE_TABLE_SIZE + 1];
        raw[SCORE_TABLE_SIZE] = 0xA5;
        std::size_t arrived = 99999;
        EXPECT_TRUE(read_score_file(raw, SCORE_TABLE_SIZE, &arrived)) << length;
        close_score_file();
        EXPECT_EQ(arrived, std::min(length, SCORE_TABLE_SIZE)) << length;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(raw), arrived),
                  bytes.substr(0, arrived))
            << length;
        EXPECT_EQ(raw[SCORE_TABLE_SIZE], 0xA5) << length;
    }
}

TEST_F(ScoreFile, AFailingReadIsNotAShortFile)
{
    std::error_code error;
    fs::create_symlink("/proc/self/mem", "MORVAX.TOP", error);
    if (error || !fs::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem to fail a read with";
    }
    ASSERT_TRUE(open_score_file());
    unsigned char raw[SCORE_TABLE_SIZE];
    std::size_t arrived = 0;
    EXPECT_FALSE(read_score_file(raw, sizeof raw, &arrived));
    close_score_file();
}

TEST_F(ScoreFile, ADirectoryDoesNotOpen)
{
    fs::create_directory("MORVAX.TOP");
    EXPECT_FALSE(open_score_file());
}

} // namespace
