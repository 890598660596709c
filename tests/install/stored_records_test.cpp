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

// The journal of an install that had moved every file in when the process ended, before its commit point.
TEST_F(InstallTest, AnInstallJournalOfThisVersionIsUndone)
{
    const auto store = backup_store_paths(normalize_path(game_root_), "RE2");
    write_game_files({{"a.dll", "nightly a"},
                      {"sub/b.dll", "nightly b"},
                      {"openvr_api.dll", "package vr"},
                      {"new/d.dll", "d"},
                      {"new/deep/c.dll", "c"},
                      {"Backup/openxr_loader.dll", "package xr"}});
    write_file(store.staging_dir / "a.dll", "original a");
    write_file(store.staging_dir / "sub/b.dll", "original b");
    write_file(store.staging_dir / "openvr_api.dll", "root vr");
    write_file(store.staged_manifest_path, "{}");
    write_file(store.changes_marker_path, "");
    save_json_file(store.journal_path, stored_record("install_journal.json", store.game_root));

    EXPECT_EQ(recover_game_folder(game_root_),
              std::vector<std::string>{"The interrupted install into RE2 was undone."});

    EXPECT_EQ(snapshot_tree(game_root_), (std::map<std::string, std::string>{{"Backup", "<dir>"},
                                                                             {"Backup/Morvane-Updater", "<dir>"},
                                                                             {"a.dll", "original a"},
                                                                             {"openvr_api.dll", "root vr"},
                                                                             {"sub", "<dir>"},
                                                                             {"sub/b.dll", "original b"}}));
}

TEST_F(InstallTest, ANightlyManifestOfThisVersionIsRestored)
{
    const auto store = backup_store_paths(normalize_path(game_root_), "RE2");
    write_game_files({{"a.dll", "nightly a"},
                      {"sub/b.dll", "nightly b"},
                      {"openvr_api.dll", "package vr"},
                      {"new/d.dll", "d"},
                      {"new/deep/c.dll", "c"},
                      {"Backup/openxr_loader.dll", "package xr"}});
    write_file(store.latest_dir / "a.dll", "original a");
    write_file(store.latest_dir / "sub/b.dll", "original b");
    write_file(store.latest_dir / "openvr_api.dll", "root vr");
    save_json_file(store.manifest_path, stored_record("nightly_manifest.json", store.game_root));

    const auto used = restore_previous_install("RE2", game_root_);

    EXPECT_EQ(used["release_tag"], "nightly-812");
    EXPECT_EQ(
        game_snapshot_without_backup(),
        (std::map<std::string, std::string>{
            {"a.dll", "original a"}, {"openvr_api.dll", "root vr"}, {"sub", "<dir>"}, {"sub/b.dll", "original b"}}));
    EXPECT_FALSE(fs::exists(game_root_ / "Backup/openxr_loader.dll"));
}

} // namespace
} // namespace morvane::testing
