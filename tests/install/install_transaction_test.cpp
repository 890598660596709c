/*
 * Drives InstallTransaction directly on a temporary game folder, outside any release or download.
 * The calls come in the order the install makes them: begin, back_up, install_file, then roll_back
 * with the exception that stopped the install. One test covers a rollback that cannot restore a
 * file; the other covers begin finding a restore point left under its retired name.
 */
#include "install/install_transaction.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/paths.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {
namespace {

// A folder standing where a file has to be put back makes the copy fail even for root, like a locked
// game file on the player's machine.
TEST(InstallTransaction, ARollbackThatCannotPutAFileBackKeepsTheBackupsAndNamesThem)
{
    TempDir workspace;
    const auto game = workspace.make_dir("game");
    workspace.write_file("game/a.dll", "original");
    const auto source = workspace.write_file("package/a.dll", "installed");
    const auto store = backup_store_paths(game, "RE2");
    InstallTransaction transaction(game, store);
    transaction.begin();
    transaction.back_up("a.dll");
    transaction.install_file(source, "a.dll");
    transaction.install_file(source, fs::path("new/b.dll"));
    // The installed file is swapped for a folder that holds a subfolder, so copying the backup
    // back over it fails.
    fs::remove(game / "a.dll");
    workspace.make_dir("game/a.dll/locked");

    std::string message;
    try {
        // The rollback rethrows: first the message of the exception it was given, then each file
        // it could not restore, paired with its backup.
        transaction.roll_back(std::make_exception_ptr(std::runtime_error("copy failed")));
    } catch (const std::exception& error) {
        message = error.what();
    }

    EXPECT_TRUE(message.starts_with("copy failed\nThe install could not be undone completely.")) << message;
    EXPECT_NE(
        message.find(path_to_utf8(game / "a.dll") + " (backup: " + path_to_utf8(store.staging_dir / "a.dll") + ")"),
        std::string::npos)
        << message;
    EXPECT_EQ(read_file(store.staging_dir / "a.dll"), "original");
    EXPECT_EQ(read_file(game / "new/b.dll"), "installed") << "nothing further is deleted";

    // A staging folder that still holds a backup it could not restore makes the next begin refuse
    // with a UserError, and that backup is left untouched.
    InstallTransaction next_install(game, store);
    EXPECT_THROW(next_install.begin(), UserError);
    EXPECT_EQ(read_file(store.staging_dir / "a.dll"), "original");
}

TEST(InstallTransaction, BeginRecoversARestorePointLeftUnderTheRetiredName)
{
    TempDir game;
    const auto store = backup_store_paths(game.path(), "RE2");
    // A retired restore point together with a manifest, and no latest folder: begin moves it back
    // to latest and leaves an empty staging folder.
    write_file(store.retired_dir / "a.dll", "original");
    write_file(store.manifest_path, "{}");

    InstallTransaction(game.path(), store).begin();

    EXPECT_EQ(read_file(store.latest_dir / "a.dll"), "original");
    EXPECT_FALSE(fs::exists(store.retired_dir));
    EXPECT_TRUE(fs::is_empty(store.staging_dir));
}

} // namespace
} // namespace morvane::testing
