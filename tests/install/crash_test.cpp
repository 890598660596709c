// Ending an install or restore abruptly, in a child process, at every change step and at random
// moments, then recovering: the game folder must be exactly as before or exactly as after, with the
// restore point that belongs to it, and nothing of the interrupted run may be left.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"

#include "install/nightly_install.h"
#include "install/nightly_restore.h"
#include "install/renderer_install.h"
#include "install/renderer_restore.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/recovery.h"
#include "tests/install/crash_child.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

using Tree = std::map<std::string, std::string>;

std::uint64_t kill_at_step = 0;
std::uint64_t steps_seen = 0;

void end_process_at_chosen_step(std::uint64_t step)
{
    steps_seen = step;
    if (step == kill_at_step) {
        end_process_abruptly(KILLED_AT_STEP);
    }
}

// In the child: runs the operation, ending the process at change step `kill_at` or when it is done.
[[noreturn]] void run_to_step_and_exit(const std::function<void()>& operation, std::uint64_t kill_at)
{
    kill_at_step = kill_at;
    set_change_step_observer(end_process_at_chosen_step);
    try {
        operation();
    } catch (...) {
        end_process_abruptly(FAILED);
    }
    end_process_abruptly(RAN_TO_THE_END);
}

// The names of the entries in which two trees differ, for a readable failure.
std::string difference(const Tree& actual, const Tree& expected)
{
    std::string text;
    for (const auto& [path, content] : actual) {
        const auto other = expected.find(path);
        if (other == expected.end() || other->second != content) {
            text += " " + path;
        }
    }
    for (const auto& [path, content] : expected) {
        if (!actual.contains(path)) {
            text += " -" + path;
        }
    }
    return text;
}

class CrashTest;

// An install that had to be done by now: it keeps its download for later and changes nothing else.
void keep_package_for_later(const NightlyRelease& release, const fs::path& game)
{
    try {
        backup_and_install("RE2", release, game, {}, std::chrono::steady_clock::now());
    } catch (const PackageKept&) {
        return;
    }
    throw std::runtime_error("the package was installed, not kept");
}

struct CrashScenario {
    std::string name;
    // Builds the game folder the operation starts from (with an earlier restore point).
    std::function<void(CrashTest&)> prepare;
    std::function<void(CrashTest&)> operation;
    // Undoes a completed operation through its restore point; none for a restore.
    std::function<void(CrashTest&)> restore;
    // A folder of the tree the operation may leave behind or take away, as long as it is whole: a
    // downloaded package kept for later, which a later install would download again.
    std::string cache = {};
};

void PrintTo(const CrashScenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class CrashTest : public InstallTest, public ::testing::WithParamInterface<CrashScenario> {
public:
    std::optional<NightlyRelease> nightly;
    std::optional<FennickRelease> renderer;

    const fs::path& game() const { return game_root_; }
    void write_files(const Tree& files) const { write_game_files(files); }
    NightlyRelease make_nightly(const std::vector<ZipEntry>& morvane, const std::vector<ZipEntry>& vr)
    {
        return nightly_release(morvane, vr);
    }
    FennickRelease make_renderer(const std::vector<ZipEntry>& entries) { return fennick_release(entries); }

protected:
    void reset_game_folder(const Tree& tree) const
    {
        fs::remove_all(game_root_);
        fs::create_directories(game_root_);
        for (const auto& [path, content] : tree) {
            if (content == "<dir>") {
                fs::create_directories(game_root_ / path);
            } else {
                write_file(game_root_ / path, content);
            }
        }
    }

    CrashChildPlan plan(std::uint64_t kill_at) const
    {
        return CrashChildPlan{game_root_, temp_files_dir(), kill_at, workspace_.path()};
    }

    std::function<void()> run_here(std::uint64_t kill_at)
    {
        return [this, kill_at] { run_to_step_and_exit([this] { GetParam().operation(*this); }, kill_at); };
    }

    // A child started as a program of its own builds the scenario's releases here, then takes over the
    // test's folders and runs the operation; it never returns.
    void run_as_child(const CrashChildPlan& plan)
    {
        GetParam().prepare(*this);
        game_root_ = plan.game_folder;
        use_temp_files_dir(plan.temp_files);
        run_to_step_and_exit([this] { GetParam().operation(*this); }, plan.kill_at);
    }

    // Recovers, then checks that the folder is the one before or the one after, and that a completed
    // operation's restore point brings back the game folder from before it.
    void expect_before_or_after(Tree before, Tree after, const std::string& moment)
    {
        ASSERT_NO_THROW(recover_game_folder(game_root_)) << moment;
        auto now = snapshot_tree(game_root_);
        EXPECT_TRUE(temp_files_empty()) << moment;
        if (const std::string& cache = GetParam().cache; !cache.empty()) {
            const auto in_cache = [&](const auto& item) {
                return item.first == cache || item.first.starts_with(cache + "/");
            };
            Tree cached;
            std::copy_if(now.begin(), now.end(), std::inserter(cached, cached.end()), in_cache);
            Tree whole;
            std::copy_if(before.begin(), before.end(), std::inserter(whole, whole.end()), in_cache);
            EXPECT_TRUE(cached.empty() || cached == whole) << moment << ": " << cache << " is neither whole nor gone";
            for (Tree* tree : {&now, &before, &after}) {
                std::erase_if(*tree, in_cache);
            }
        }
        if (now == before) {
            return;
        }
        ASSERT_EQ(now, after) << moment << ": differs from the tree before in" << difference(now, before)
                              << " and from the tree after in" << difference(now, after);
        if (GetParam().restore) {
            GetParam().restore(*this);
            auto restored = snapshot_tree(game_root_);
            auto expected = before;
            const auto store_only = [](const auto& item) { return item.first.starts_with("Backup/Morvane-Updater/"); };
            std::erase_if(restored, store_only);
            std::erase_if(expected, store_only);
            EXPECT_EQ(restored, expected) << moment << ": the restore point does not lead back";
        }
    }
};

TEST_P(CrashTest, RecoveryLeavesTheFolderAsBeforeOrAsAfterWhereverTheProcessEnded)
{
    if (const auto plan = crash_child_plan()) {
        run_as_child(*plan);
    }
    GetParam().prepare(*this);
    const auto before = snapshot_tree(game_root_);

    // An uninterrupted run gives the tree after, and the number of change steps.
    kill_at_step = 0;
    set_change_step_observer(end_process_at_chosen_step);
    const auto started = std::chrono::steady_clock::now();
    GetParam().operation(*this);
    const auto duration = std::chrono::steady_clock::now() - started;
    set_change_step_observer(nullptr);
    const auto steps = steps_seen;
    const auto after = snapshot_tree(game_root_);
    ASSERT_NE(before, after);
    ASSERT_GE(steps, 5u);

    for (std::uint64_t step = 1; step <= steps; ++step) {
        reset_game_folder(before);
        ASSERT_EQ(run_in_child(plan(step), run_here(step)), KILLED_AT_STEP) << "step " << step;
        expect_before_or_after(before, after, "killed at step " + std::to_string(step));
    }

    std::mt19937 random(20261215);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 3 / 2);
    for (int kill = 0; kill < 8; ++kill) {
        reset_game_folder(before);
        const std::chrono::microseconds delay(moment(random));
        EXPECT_NE(end_child_after(plan(0), delay, run_here(0)), FAILED) << "the operation failed by itself";
        expect_before_or_after(before, after, "killed after " + std::to_string(delay.count()) + " us");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CrashTest,
    ::testing::Values(
        CrashScenario{
            "NightlyInstall",
            [](CrashTest& test) {
                test.write_files({{"a.dll", "original a"},
                                  {"keep.txt", "the player's"},
                                  {"sub/b.dll", "original b"},
                                  {"openvr_api.dll", "root vr"},
                                  {"openxr_loader.dll", "root xr"},
                                  {"Backup/openxr_loader.dll", "parked xr"}});
                backup_and_install("RE2", test.make_nightly({{"a.dll", "nightly 1 a"}}, {{"vr/one.json", "1"}}),
                                   test.game());
                test.nightly =
                    test.make_nightly({{"a.dll", "nightly 2 a"},
                                       {"sub/b.dll", "nightly 2 b"},
                                       {"new/deep/c.dll", "c"},
                                       {"new/d.dll", "d"}},
                                      {{"openvr_api.dll", "package vr"}, {"openxr_loader.dll", "package xr"}});
            },
            [](CrashTest& test) { backup_and_install("RE2", *test.nightly, test.game()); },
            [](CrashTest& test) { restore_previous_install("RE2", test.game()); },
        },
        // Names that cleaning changes: what the journal records is what recovery accepts.
        CrashScenario{
            "NightlyInstallOfCleanedNames",
            [](CrashTest& test) {
                test.write_files({{"a.dll", "original a"}, {"_Aux/_NUL.txt", "original device file"}});
                backup_and_install("RE2", test.make_nightly({{"a.dll", "nightly 1 a"}}, {{"v.txt", "1"}}), test.game());
                test.nightly = test.make_nightly({{"a.dll", "nightly 2 a"},
                                                  {"Aux/NUL.txt", "device name"},
                                                  {"ab:c*d?.txt", "forbidden characters"},
                                                  {"dir. /x.dll. ", "trailing dots and spaces"},
                                                  {"..\\..\\climb.dll", "climbs out"},
                                                  {"C:\\drive\\d.dll", "drive letter"},
                                                  {"\xC3\xBCn\xC3\xAF/\xC3\xA7\xC3\xB8"
                                                   "d\xC3\xA9.dll",
                                                   "UTF-8"}},
                                                 {{"v.txt", "2"}});
            },
            [](CrashTest& test) { backup_and_install("RE2", *test.nightly, test.game()); },
            [](CrashTest& test) { restore_previous_install("RE2", test.game()); },
        },
        CrashScenario{
            "NightlyPackageKept",
            [](CrashTest& test) {
                test.write_files({{"a.dll", "original a"}});
                backup_and_install("RE2", test.make_nightly({{"a.dll", "nightly 1 a"}}, {{"vr/one.json", "1"}}),
                                   test.game());
                // The kept archives are compared byte for byte with those a child process builds again.
                constexpr std::time_t built = 1'700'000'000;
                test.nightly = test.make_nightly({{"a.dll", "nightly 2 a", {}, built}, {"new/d.dll", "d", {}, built}},
                                                 {{"vr/one.json", "2", {}, built}});
            },
            [](CrashTest& test) { keep_package_for_later(*test.nightly, test.game()); },
            nullptr,
        },
        CrashScenario{
            "NightlyInstallFromKeptPackage",
            [](CrashTest& test) {
                test.write_files({{"a.dll", "original a"}, {"keep.txt", "the player's"}});
                test.nightly = test.make_nightly({{"a.dll", "nightly a"}, {"new/d.dll", "d"}}, {{"vr/one.json", "1"}});
                keep_package_for_later(*test.nightly, test.game());
            },
            [](CrashTest& test) { backup_and_install("RE2", *test.nightly, test.game()); },
            [](CrashTest& test) { restore_previous_install("RE2", test.game()); },
            "Backup/Morvane-Updater/RE2/kept",
        },
        CrashScenario{
            "NightlyRestore",
            [](CrashTest& test) {
                test.write_files({{"a.dll", "original a"}, {"openxr_loader.dll", "root xr"}});
                backup_and_install("RE2",
                                   test.make_nightly({{"a.dll", "nightly a"}, {"new/n.dll", "n"}, {"m.dll", "m"}},
                                                     {{"openvr_api.dll", "package vr"}}),
                                   test.game());
            },
            [](CrashTest& test) { restore_previous_install("RE2", test.game()); },
            nullptr,
        },
        CrashScenario{
            "RendererInstall",
            [](CrashTest& test) {
                test.write_files({{"dinput8.dll", "VR mod"}, {"game.exe", "exe"}});
                backup_and_install_fennick(
                    test.make_renderer({{"dinput8.dll", "proxy 1"}, {"FNAFWPlugin.dll", "plugin 1"}}), test.game());
                test.renderer =
                    test.make_renderer({{"RE9_AFW/dinput8.dll", "proxy 2"}, {"RE9_AFW/FNAFWPlugin.dll", "plugin 2"}});
            },
            [](CrashTest& test) { backup_and_install_fennick(*test.renderer, test.game()); },
            [](CrashTest& test) { restore_fennick_install(test.game()); },
        }),
    [](const ::testing::TestParamInfo<CrashScenario>& info) { return info.param.name; });

} // namespace
} // namespace morvane::testing
