// Replacing a file that another program holds open: the replacement is tried again for a short while,
// and fails with the usual error when the file stays busy.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "core/fs/atomic_file.h"
#include "core/fs/busy_file_retry.h"
#include "core/fs/file_operations.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/windows_test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HeldFile;
using testing::read_file;
using testing::TempDir;

// One row of the retry table: the codes the tries return, the code retry_while_busy should end
// with, and how many tries it should make.
struct RetryCase {
    const char* name;
    std::vector<unsigned long> results; // of the tries, in order; the last one repeats
    unsigned long expected;
    std::size_t expected_tries;
};

class BusyFileRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(BusyFileRetry, TriesAgainOnlyWhileTheFileIsBusy)
{
    const auto& row = GetParam();
    std::size_t tries = 0;
    std::vector<std::chrono::milliseconds> waited;
    // Each try returns results[min(tries, size - 1)], so the last code repeats as often as it is
    // asked for. The wait function records each delay instead of sleeping.
    const auto result =
        retry_while_busy([&] { return row.results[std::min(tries++, row.results.size() - 1)]; }, BUSY_FILE_WAITS,
                         [&](std::chrono::milliseconds delay) { waited.push_back(delay); });
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(tries, row.expected_tries);
    // There is one wait between each pair of tries: BusyThenDone tries 4 times and waits 3 times.
    EXPECT_EQ(waited.size(), tries - 1);
}

// Sharing, access-denied and lock violations count as busy; any other code, success included, ends
// the retries. BusyToTheEnd makes one try per wait plus the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusyFileRetry,
    ::testing::Values(
        RetryCase{"SucceedsAtOnce", {ERROR_SUCCESS}, ERROR_SUCCESS, 1},
        RetryCase{"BusyThenDone",
                  {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION, ERROR_SUCCESS},
                  ERROR_SUCCESS,
                  4},
        RetryCase{"OtherFailureEndsAtOnce", {ERROR_SHARING_VIOLATION, ERROR_PATH_NOT_FOUND}, ERROR_PATH_NOT_FOUND, 2},
        RetryCase{"BusyToTheEnd", {ERROR_SHARING_VIOLATION}, ERROR_SHARING_VIOLATION, BUSY_FILE_WAITS.size() + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BusyFileWaits, LastAboutTwoSecondsInAll)
{
    // The sum starts from 0ms, so it keeps the milliseconds type.
    const auto total = std::accumulate(BUSY_FILE_WAITS.begin(), BUSY_FILE_WAITS.end(), 0ms);
    EXPECT_GE(total, 1500ms);
    EXPECT_LE(total, 3000ms);
}

TEST(BusyFile, RenameOverAHeldFileSucceedsOnceItIsClosed)
{
    TempDir dir;
    const auto target = dir.write_file("state.json", "old");
    const auto replacement = dir.write_file("state.json.new", "new");
    HeldFile holder(target);
    ASSERT_TRUE(holder.is_open());

    std::vector<unsigned long> results;
    // The wait function closes the holder instead of sleeping. The first rename therefore fails as
    // busy, and the second, after the one wait, succeeds.
    const auto result = retry_while_busy(
        [&]() -> unsigned long {
            results.push_back(::MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
                                  ? ERROR_SUCCESS
                                  : ::GetLastError());
            return results.back();
        },
        BUSY_FILE_WAITS, [&](std::chrono::milliseconds) { holder.close(); });

    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(is_busy_file_error(results.front())) << results.front();
    EXPECT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(read_file(target), "new");
}

TEST(BusyFile, ReplacingSucceedsWhenTheHolderClosesTheFileSoon)
{
    TempDir dir;
    const auto target = dir.write_file("state.json", "old");
    HeldFile holder(target);
    ASSERT_TRUE(holder.is_open());
    // Closes the file 100 ms in, well within the waits' total of at least 1500 ms, so a later try
    // of replace_file_atomically succeeds.
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        holder.close();
    });

    replace_file_atomically(target, "new");
    closer.join();
    EXPECT_EQ(read_file(target), "new");
    // A single entry means the replacement's temporary file is gone as well.
    EXPECT_EQ(testing::snapshot_tree(dir.path()).size(), 1u);
}

TEST(BusyFile, ReplacingFailsWithTheUsualErrorWhenTheFileStaysBusy)
{
    TempDir dir;
    const auto target = dir.write_file("state.json", "old");
    HeldFile holder(target);
    ASSERT_TRUE(holder.is_open());

    try {
        replace_file_atomically(target, "new");
        FAIL() << "the replacement succeeded while the file was held open";
    } catch (const fs::filesystem_error& error) {
        // The thrown error carries the busy code, the target as its first path, and a message
        // naming the failed replace.
        EXPECT_TRUE(is_busy_file_error(static_cast<unsigned long>(error.code().value()))) << error.what();
        EXPECT_EQ(error.path1(), target);
        EXPECT_NE(std::string(error.what()).find("cannot replace"), std::string::npos) << error.what();
    }
    holder.close();
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(testing::snapshot_tree(dir.path()).size(), 1u); // no temporary file left beside it
}

TEST(BusyFile, RenamingABackupFolderSucceedsWhenTheHolderClosesItSoon)
{
    TempDir dir;
    dir.write_file("latest/re2.dll", "backup");
    // The folder itself is held, as the file was in the tests above.
    HeldFile holder(dir / "latest");
    ASSERT_TRUE(holder.is_open());
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        holder.close();
    });

    rename_path(dir / "latest", dir / "retired");
    closer.join();
    EXPECT_EQ(read_file(dir / "retired" / "re2.dll"), "backup");
    EXPECT_FALSE(fs::exists(dir / "latest"));
}

TEST(BusyFile, RenamingABackupFolderFailsWhenItStaysBusy)
{
    TempDir dir;
    dir.write_file("latest/re2.dll", "backup");
    HeldFile holder(dir / "latest");
    ASSERT_TRUE(holder.is_open());

    std::error_code error;
    // The error_code form reports the busy code instead of throwing. The folder keeps its old name
    // and its file.
    rename_path(dir / "latest", dir / "retired", error);
    EXPECT_TRUE(is_busy_file_error(static_cast<unsigned long>(error.value()))) << error.message();
    holder.close();
    EXPECT_EQ(read_file(dir / "latest" / "re2.dll"), "backup");
    EXPECT_FALSE(fs::exists(dir / "retired"));
}

} // namespace
} // namespace morvane
