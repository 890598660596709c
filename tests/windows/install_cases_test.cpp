// Installs and restores against what Windows game folders hold and Linux ones do not: a file another
// program holds open, names that differ only in letter case (NTFS folds them to one file), and
// read-only files. Each case ends with a restore that brings the folder back.
#include <windows.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "install/nightly_install.h"
#include "install/nightly_restore.h"
#include "tests/install/install_fixture.h"
#include "tests/windows/windows_test_support.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class WindowsInstall : public InstallTest {
protected:
    void install(const NightlyRelease& release) { backup_and_install("RE2", release, game_root_); }
    void restore() { restore_previous_install("RE2", game_root_); }

    // The game folder from before the first install, as a restore must bring it back.
    void install_first_package()
    {
        write_game_files({{"a.dll", "original a"}, {"b.dll", "original b"}, {"game.exe", "exe"}});
        original_ = game_snapshot_without_backup();
        install(nightly_release({{"a.dll", "nightly 1 a"}, {"b.dll", "nightly 1 b"}}, {{"v.txt", "1"}}));
    }

    // An install over a b.dll that another program holds open without sharing throughout: the install
    // is rolled back, its sentence names the file as the player knows it, and a restore still works.
    void expect_a_held_target_to_roll_the_install_back()
    {
        install_first_package();
        const auto before = game_snapshot_without_backup();
        std::string error;
        {
            HeldFile holder(game_root_ / "b.dll", 0);
            ASSERT_TRUE(holder.is_open());
            error = error_text([&] {
                install(nightly_release({{"a.dll", "nightly 2 a"}, {"b.dll", "nightly 2 b"}}, {{"v.txt", "2"}}));
            });
        }
        EXPECT_NE(error.find(path_to_utf8(game_root_ / "b.dll")), std::string::npos) << error;
        EXPECT_EQ(error.find("\\\\?\\"), std::string::npos) << error;
        EXPECT_EQ(game_snapshot_without_backup(), before);
        EXPECT_TRUE(temp_files_empty());

        restore();
        EXPECT_EQ(game_snapshot_without_backup(), original_);
    }

    std::map<std::string, std::string> original_;
};

TEST_F(WindowsInstall, ATargetHeldOpenForAMomentIsReplacedOnceItIsFree)
{
    install_first_package();
    HeldFile holder(game_root_ / "b.dll", 0);
    ASSERT_TRUE(holder.is_open());
    std::thread release_soon([&] {
        std::this_thread::sleep_for(300ms);
        holder.close();
    });

    EXPECT_NO_THROW(install(nightly_release({{"a.dll", "nightly 2 a"}, {"b.dll", "nightly 2 b"}}, {{"v.txt", "2"}})));
    release_soon.join();
    EXPECT_EQ(game_file("b.dll"), "nightly 2 b");

    restore();
    EXPECT_EQ(game_snapshot_without_backup(),
              (std::map<std::string, std::string>{
                  {"a.dll", "nightly 1 a"}, {"b.dll", "nightly 1 b"}, {"game.exe", "exe"}, {"v.txt", "1"}}));
}

TEST_F(WindowsInstall, ATargetHeldOpenThroughoutRollsTheInstallBackAndIsNamed)
{
    expect_a_held_target_to_roll_the_install_back();
}

TEST_F(WindowsInstall, APackageHoldingTwoNamesThatDifferOnlyInCaseIsRefused)
{
    install_first_package();
    const auto before = game_snapshot_without_backup();

    const auto error = error_text([&] {
        install(nightly_release({{"Foo.dll", "upper"}, {"foo.dll", "lower"}}, {{"v.txt", "2"}}));
    });

    EXPECT_NE(error, "<no error>");
    EXPECT_EQ(game_snapshot_without_backup(), before);
    restore();
    EXPECT_EQ(game_snapshot_without_backup(), original_);
}

TEST_F(WindowsInstall, AFileTheGameHoldsInOtherLettersIsReplacedAndRestored)
{
    write_game_files({{"FOO.DLL", "original foo"}, {"game.exe", "exe"}});
    const auto before = game_snapshot_without_backup();

    install(nightly_release({{"foo.dll", "nightly foo"}}, {{"v.txt", "1"}}));
    EXPECT_EQ(game_file("FOO.DLL"), "nightly foo");
    auto names = game_snapshot_without_backup();
    EXPECT_EQ(names.size(), 3u) << "one file for both spellings, the game's and v.txt";

    restore();
    EXPECT_EQ(game_snapshot_without_backup(), before);
}

TEST_F(WindowsInstall, ReadOnlyGameFilesAreReplacedAndComeBackAsTheyWere)
{
    write_game_files({{"a.dll", "original a"}, {"game.exe", "exe"}});
    const auto target = game_root_ / "a.dll";
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto before = game_snapshot_without_backup();

    install(nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "1"}}));
    EXPECT_EQ(game_file("a.dll"), "nightly a");

    restore();
    EXPECT_EQ(game_snapshot_without_backup(), before);
    EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
        << "the player's attribute comes back";
}

// A Steam library deep in the player's folders: the game folder itself passes 260 characters, where
// Windows file calls need the extended-length form of a path, and its backup store goes further.
class LongGameFolder : public WindowsInstall {
protected:
    void SetUp() override
    {
        WindowsInstall::SetUp();
        game_root_ = workspace_.make_dir(fs::path("steamapps") / std::string(120, 'c') / std::string(120, 'd') / "RE2");
        ASSERT_GT(path_to_utf8(game_root_).size(), 260u);
    }
};

TEST_F(LongGameFolder, InstallsUpdatesAndRestores)
{
    install_first_package();
    const auto first = game_snapshot_without_backup();
    EXPECT_EQ(first.at("a.dll"), "nightly 1 a");

    install(nightly_release({{"a.dll", "nightly 2 a"}, {"sub/c.dll", "nightly 2 c"}}, {{"v.txt", "2"}}));
    EXPECT_EQ(game_file("sub/c.dll"), "nightly 2 c");
    EXPECT_TRUE(temp_files_empty());

    restore();
    EXPECT_EQ(game_snapshot_without_backup(), first);
}

TEST_F(LongGameFolder, AHeldTargetRollsTheInstallBackAndIsNamedAsThePlayerKnowsIt)
{
    expect_a_held_target_to_roll_the_install_back();
}

} // namespace
} // namespace morvane::testing
