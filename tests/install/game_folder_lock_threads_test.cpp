// Threads of one process share a game folder's lock as processes do: never two holders at once.
#include "install/transaction/game_folder_lock.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

using GameFolderLockThreadsTest = InstallTest;

// Each turn makes and deletes the lock file; under wine a turn takes a few milliseconds.
#ifdef _WIN32
constexpr int TURNS = 250;
#else
constexpr int TURNS = 2000;
#endif

// A thread that lets the folder go and takes it again holds the system's lock again.
TEST_F(GameFolderLockThreadsTest, TakenAgainOnTheSameThreadItShutsOutOtherThreads)
{
    {
        const GameFolderLock first(game_root_);
    }
    const GameFolderLock again(game_root_);
    bool taken_elsewhere = false;
    std::thread([&] { taken_elsewhere = GameFolderLock::try_lock(game_root_) != nullptr; }).join();
    EXPECT_FALSE(taken_elsewhere);
}

// Each turn takes a new lock file, as the last holder deletes its own: a lock taken on a file its
// holder has just deleted would guard nothing. With more threads than cores, a thread is often paused
// between opening the lock file and locking it, which is when that would happen.
TEST_F(GameFolderLockThreadsTest, ThreadsTakingTheFolderInTurnsNeverHoldItTogether)
{
    std::atomic<int> holders = 0;
    std::atomic<int> most_holders = 0;
    const auto take_in_turns = [&] {
        for (int turn = 0; turn < TURNS; ++turn) {
            std::unique_ptr<GameFolderLock> lock;
            while (!(lock = GameFolderLock::try_lock(game_root_))) {
                std::this_thread::yield();
            }
            const int now = ++holders;
            for (int most = most_holders; now > most && !most_holders.compare_exchange_weak(most, now);) {
            }
            std::this_thread::yield();
            --holders;
        }
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back(take_in_turns);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(most_holders, 1);
}

} // namespace
} // namespace morvane::testing
