// The game folder's lock across processes on Windows: another program's install is shut out while a
// process holds the folder, and the system frees it when that process is ended.
#include "install/transaction/game_folder_lock.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/fs/entry_status.h"
#include "core/fs/folders.h"
#include "tests/install/crash_child.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

using GameFolderLockTest = InstallTest;

// Long enough for wine to start the holder; the test ends it then.
constexpr auto HOLDER_LIFETIME = 8s;

bool appears_within(const fs::path& path, std::chrono::milliseconds limit)
{
    std::error_code error;
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (entry_exists(path, error)) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST_F(GameFolderLockTest, TheSystemFreesTheFolderWhenItsHolderIsEnded)
{
    if (const auto plan = crash_child_plan()) {
        // The holder: takes the folder, says so, and waits to be ended.
        const GameFolderLock lock(plan->game_folder);
        write_file(plan->temp_files / "holding", "");
        std::this_thread::sleep_for(HOLDER_LIFETIME * 4);
        end_process_abruptly(FAILED);
    }
    const CrashChildPlan plan{game_root_, temp_files_dir(), 0, workspace_.make_dir("holder")};
    int holder_exit = 0;
    std::thread holder([&] { holder_exit = end_child_after(plan, HOLDER_LIFETIME, {}); });

    const bool holding = appears_within(temp_files_dir() / "holding", HOLDER_LIFETIME - 2s);
    EXPECT_TRUE(holding) << "the holder did not take the folder in time";
    if (holding) {
        EXPECT_EQ(GameFolderLock::try_lock(game_root_), nullptr) << "another process holds the folder";
    }
    holder.join();

    EXPECT_EQ(holder_exit, ENDED_FROM_OUTSIDE);
    EXPECT_NE(GameFolderLock::try_lock(game_root_), nullptr);
    std::error_code error;
    EXPECT_TRUE(is_empty_folder(game_root_ / "Backup" / "Morvane-Updater", error))
        << "the lock file goes with the lock";
}

} // namespace
} // namespace morvane::testing
