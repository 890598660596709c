// An install that has to end by a moment it cannot make: the downloaded package is kept in the game folder,
// and the next install of the same release takes it from there instead of downloading it.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/paths.h"
#include "install/install_time.h"
#include "install/kept_package.h"
#include "install/nightly_install.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/recovery.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

class KeptPackage : public InstallTest {
protected:
    // Recomputed from the game folder on every call, so each check reads the paths as they stand
    // after the install.
    BackupStore store() const { return backup_store_paths(normalize_path(game_root_), "RE2"); }
    // finish_by is the moment by which the install has to end; the result is the install's error
    // message, or "<no error>" when it finished.
    std::string install_by(const NightlyRelease& release, Clock::time_point finish_by)
    {
        return error_text([&] { backup_and_install("RE2", release, game_root_, {}, finish_by); });
    }
    // An install that had to end by now: its package is kept.
    void keep(const NightlyRelease& release) { ASSERT_NE(install_by(release, Clock::now()), "<no error>"); }
    // Counts the requests for both archives, so one keep() leaves it at 2, one download per
    // archive.
    std::size_t downloads() const { return host_.request_count("/Morvane.zip") + host_.request_count("/VR.zip"); }
};

TEST_F(KeptPackage, AnInstallWithoutTimeLeftKeepsTheDownloadAndChangesNothingElse)
{
    write_game_files({{"a.dll", "original a"}});
    const auto before = game_snapshot_without_backup();
    const auto release = nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}});

    // A deadline of now leaves no time, so the install stops after the download and keeps the
    // package.
    const std::string message = install_by(release, Clock::now());
    EXPECT_TRUE(message.starts_with("nightly-812 was downloaded, but its install could take up to ")) << message;
    EXPECT_TRUE(message.ends_with(" s were left before the game starts. The package is kept and installed at the next "
                                  "launch, without downloading it again."))
        << message;
    // Outside Backup the game folder is exactly as it was; only the store changed.
    EXPECT_EQ(game_snapshot_without_backup(), before);
    const auto kept = kept_package_release(store());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tag_name, "nightly-812");
    EXPECT_EQ(kept->assets.at("VR.zip").download_url, release.assets.at("VR.zip").download_url);
    EXPECT_EQ(snapshot_tree(store().kept_dir).size(), 3U) << "the two archives and the record";
    EXPECT_FALSE(fs::exists(store().work_dir));
    EXPECT_TRUE(temp_files_empty());
}

TEST_F(KeptPackage, TheNextInstallOfTheReleaseTakesTheKeptArchives)
{
    write_game_files({{"a.dll", "original a"}});
    const auto release = nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}});
    keep(release);
    // Both addresses now answer 404, so the install below can only succeed by using the kept
    // archives.
    host_.serve_status("/Morvane.zip", 404);
    host_.serve_status("/VR.zip", 404);

    EXPECT_EQ(install_by(release, Clock::now() + std::chrono::hours(1)), "<no error>");
    EXPECT_EQ(game_file("a.dll"), "nightly a");
    EXPECT_EQ(game_file("v.txt"), "v");
    EXPECT_EQ(downloads(), 2U) << "nothing downloaded again";
    EXPECT_FALSE(fs::exists(store().kept_dir)) << "installed, the package is no longer kept";
    const Json manifest = load_json_file(store().manifest_path, nullptr);
    // The manifest records the release's download address even though the archive came from the
    // kept copy.
    EXPECT_EQ(manifest["installed_from_url"]["Morvane.zip"], release.assets.at("Morvane.zip").download_url);
}

TEST_F(KeptPackage, AKeptPackageThatStillDoesNotFitStaysKept)
{
    const auto release = nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}});
    keep(release);
    // The second try again has no time left: the kept package is reported, left in place, and not
    // downloaded a second time.
    const std::string message = install_by(release, Clock::now());
    EXPECT_TRUE(message.starts_with("The package of nightly-812 kept from an earlier download was not installed: "))
        << message;
    EXPECT_TRUE(kept_package_release(store()));
    EXPECT_EQ(downloads(), 2U);
    EXPECT_FALSE(fs::exists(game_root_ / "a.dll"));
}

TEST_F(KeptPackage, AnotherReleaseDeletesTheKeptPackage)
{
    keep(nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}}));
    auto newer = nightly_release({{"a.dll", "nightly b"}}, {{"v.txt", "v"}});
    // A different tag makes the kept package stale; both archives are downloaded again, 2 + 2 = 4
    // requests.
    newer.tag_name = "nightly-813";

    EXPECT_EQ(install_by(newer, Clock::now() + std::chrono::hours(1)), "<no error>");
    EXPECT_EQ(game_file("a.dll"), "nightly b");
    EXPECT_EQ(downloads(), 4U);
    EXPECT_FALSE(fs::exists(store().kept_dir));
}

// A kept archive that no longer reads is not tried again: the next install downloads afresh.
TEST_F(KeptPackage, AFailedInstallFromTheKeptPackageDeletesIt)
{
    const auto release = nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}});
    keep(release);
    const auto archive = kept_archive(store(), "Morvane.zip");
    // The kept archive is overwritten with the same number of 'x' bytes, so its size still matches
    // but it no longer opens as a zip.
    write_file(archive, std::string(fs::file_size(archive), 'x'));

    EXPECT_TRUE(install_by(release, Clock::now() + std::chrono::hours(1)).starts_with("Could not open archive "));
    EXPECT_FALSE(fs::exists(store().kept_dir));
    EXPECT_FALSE(fs::exists(game_root_ / "a.dll"));
}

TEST_F(KeptPackage, RecoveryKeepsAWholePackageAndRemovesOneWithoutItsRecord)
{
    keep(nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}}));
    const auto kept = snapshot_tree(store().kept_dir);
    // A kept package together with its record is a finished state: no recovery is needed, recovery
    // reports nothing, and none of its files are removed.
    EXPECT_FALSE(needs_recovery(game_root_));
    EXPECT_EQ(recover_game_folder(game_root_), std::vector<std::string>{});
    EXPECT_EQ(snapshot_tree(store().kept_dir), kept);

    // Without its record the kept folder is incomplete, so recovery is needed and removes it,
    // still reporting no messages.
    fs::remove(store().kept_record_path);
    EXPECT_TRUE(needs_recovery(game_root_));
    EXPECT_EQ(recover_game_folder(game_root_), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(store().kept_dir));
}

TEST(InstallTime, MeasuresTheFileEntriesOfEveryArchive)
{
    TempDir dir;
    // Folder entries count as neither files nor bytes: there are 2 + 1 = 3 files and 5 + 3 + 1000
    // = 1008 bytes.
    const auto first = dir.write_file("first.zip", build_zip({{"natives/"}, {"natives/a.pak", "12345"}, {"b", "678"}}));
    const auto second = dir.write_file("second.zip", build_zip({{"c", std::string(1000, 'c')}}));
    const PackageMeasure package = measure_package({first, second});
    EXPECT_EQ(package.files, 3U);
    EXPECT_EQ(package.bytes, 1008U);
    // The estimate grows with either measure: far more files of the same total size, or far more
    // bytes across the same few files, take longer.
    EXPECT_LT(estimated_install_time(package), estimated_install_time({40'000, 1'008}));
    EXPECT_LT(estimated_install_time(package), estimated_install_time({3, 1'000'000'000}));
}

} // namespace
} // namespace morvane::testing
