// Journals and manifests that this version of the updater wrote keep loading in later ones: a player may
// update the updater between an install and its restore, or after a crash.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_document.h"
#include "core/paths.h"
#include "install/nightly_restore.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/recovery.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

const fs::path STORED_RECORDS = MORVANE_STORED_RECORDS_DIR;

// The stored record, its game folder (where it names one) that of the test.
Json stored_record(const std::string& name, const fs::path& game_root)
{
    auto record = load_json_file(STORED_RECORDS / name, nullptr);
    record["game_root"] = path_to_utf8(game_root);
    return record;
}

// The game folder as the install the records describe left it, and its backups.
class StoredRecords : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        store_ = backup_store_paths(normalize_path(game_root_), "RE2");
        write_game_files({{"a.dll", "nightly a"},
                          {"sub/b.dll", "nightly b"},
                          {"openvr_api.dll", "package vr"},
                          {"new/d.dll", "d"},
                          {"new/deep/c.dll", "c"},
                          {"Backup/openxr_loader.dll", "package xr"}});
    }

    void write_backups(const fs::path& folder) const
    {
        write_file(folder / "a.dll", "original a");
        write_file(folder / "sub/b.dll", "original b");
        write_file(folder / "openvr_api.dll", "root vr");
    }

    // The game folder without the install, and without the backup store.
    const std::map<std::string, std::string> before_ = {
        {"a.dll", "original a"}, {"openvr_api.dll", "root vr"}, {"sub", "<dir>"}, {"sub/b.dll", "original b"}};
    BackupStore store_;
};

// The journal of an install that had moved every file in when the process ended, before its commit point.
TEST_F(StoredRecords, AnInstallJournalOfThisVersionIsUndone)
{
    write_backups(store_.staging_dir);
    write_file(store_.staged_manifest_path, "{}");
    write_file(store_.changes_marker_path, "");
    save_json_file(store_.journal_path, stored_record("install_journal.json", store_.game_root));

    EXPECT_EQ(recover_game_folder(game_root_),
              std::vector<std::string>{"The interrupted install into RE2 was undone."});

    EXPECT_EQ(game_snapshot_without_backup(), before_);
    EXPECT_FALSE(fs::exists(game_root_ / "Backup/openxr_loader.dll"));
    EXPECT_FALSE(fs::exists(store_.work_dir));
}

TEST_F(StoredRecords, ANightlyManifestOfThisVersionIsRestored)
{
    write_backups(store_.latest_dir);
    save_json_file(store_.manifest_path, stored_record("nightly_manifest.json", store_.game_root));

    const auto used = restore_previous_install("RE2", game_root_);

    EXPECT_EQ(used["release_tag"], "nightly-812");
    EXPECT_EQ(game_snapshot_without_backup(), before_);
    EXPECT_FALSE(fs::exists(game_root_ / "Backup/openxr_loader.dll"));
}

} // namespace
} // namespace morvane::testing
