// One operation per game folder across processes: the lock waits for another process, and the system
// frees it when its holder dies.
#include "install/transaction/game_folder_lock.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "core/errors.h"

#include "install/nightly_install.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

// A pipe on which a child process tells the test it has reached a point.
class Signal {
public:
    Signal() { EXPECT_EQ(::pipe(ends_), 0); }
    ~Signal()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    void send() const { EXPECT_EQ(::write(ends_[1], "!", 1), 1); }
    // Gives up after a minute, so a child that died early fails the test instead of hanging it.
    void wait() const
    {
        pollfd readable{ends_[0], POLLIN, 0};
        char byte = 0;
        ASSERT_EQ(::poll(&readable, 1, 60'000), 1) << "no signal from the child";
        EXPECT_EQ(::read(ends_[0], &byte, 1), 1);
    }

private:
    int ends_[2] = {-1, -1};
};

bool still_running(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, WNOHANG) == 0;
}

int exit_code(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another process that holds the game folder's lock from its construction until release().
class FolderHolder {
public:
    explicit FolderHolder(const fs::path& game_root)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const GameFolderLock lock(game_root);
            holding_.send();
            let_go_.wait();
            ::_exit(0);
        }
        holding_.wait();
    }
    // Lets the folder go and returns the holder's exit code.
    int release()
    {
        let_go_.send();
        return exit_code(pid_);
    }

private:
    Signal holding_;
    Signal let_go_;
    pid_t pid_ = -1;
};

using GameFolderLockTest = InstallTest;

TEST_F(GameFolderLockTest, TheSystemFreesTheFolderWhenItsHolderIsKilled)
{
    const Signal holding;
    const pid_t child = ::fork();
    if (child == 0) {
        const GameFolderLock lock(game_root_);
        holding.send();
        ::pause();
        ::_exit(0);
    }
    holding.wait();
    EXPECT_EQ(GameFolderLock::try_lock(game_root_), nullptr);

    ::kill(child, SIGKILL);
    exit_code(child);
    EXPECT_NE(GameFolderLock::try_lock(game_root_), nullptr);
    EXPECT_TRUE(fs::is_empty(game_root_ / "Backup/Morvane-Updater")) << "the lock file goes with the lock";
}

TEST_F(GameFolderLockTest, ASecondProcessWaitsForTheFolderThenInstalls)
{
    write_game_files({{"a.dll", "original"}});
    const auto release = nightly_release({{"a.dll", "nightly"}}, {{"v.txt", "v"}});
    FolderHolder holder(game_root_);
    const auto before = snapshot_tree(game_root_);

    const Signal waiting;
    const pid_t installer = ::fork();
    if (installer == 0) {
        try {
            // As the window does it: the folder first, with a waiting status, then the install.
            const GameFolderLock lock(game_root_, [&] { waiting.send(); });
            backup_and_install("RE2", release, game_root_);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    waiting.wait();
    EXPECT_TRUE(still_running(installer));
    EXPECT_EQ(snapshot_tree(game_root_), before) << "nothing changes while the folder is held";

    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(exit_code(installer), 0);
    EXPECT_EQ(game_file("a.dll"), "nightly");
    EXPECT_EQ(read_file(game_root_ / "Backup/Morvane-Updater/RE2/latest/a.dll"), "original");
}

constexpr int ALREADY_INSTALLED = 3;

// Two copies of the updater, started from different folders, install one build one after the other:
// the second must not make the first one's files its restore point.
TEST_F(GameFolderLockTest, ASecondProcessInstallingTheSameBuildKeepsTheRestorePoint)
{
    write_game_files({{"a.dll", "original"}});
    const auto release = nightly_release({{"a.dll", "nightly"}}, {{"v.txt", "v"}});
    FolderHolder holder(game_root_);

    const auto start_installer = [&](const Signal& waiting) {
        const pid_t installer = ::fork();
        if (installer == 0) {
            try {
                const GameFolderLock lock(game_root_, [&] { waiting.send(); });
                backup_and_install("RE2", release, game_root_);
            } catch (const AlreadyInstalled&) {
                ::_exit(ALREADY_INSTALLED);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        return installer;
    };
    const Signal first_waiting;
    const Signal second_waiting;
    const pid_t first = start_installer(first_waiting);
    const pid_t second = start_installer(second_waiting);
    first_waiting.wait();
    second_waiting.wait();

    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(std::multiset<int>({exit_code(first), exit_code(second)}), std::multiset<int>({0, ALREADY_INSTALLED}));
    EXPECT_EQ(game_file("a.dll"), "nightly");
    EXPECT_EQ(read_file(game_root_ / "Backup/Morvane-Updater/RE2/latest/a.dll"), "original");
}

} // namespace
} // namespace morvane::testing
