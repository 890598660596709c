#include "install/transaction/install_transaction.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/paths.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/recovery.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {
namespace {

// The game file that a folder replaces as soon as the install has moved its new content in, standing
// for a file that another program holds open so it cannot be put back.
fs::path file_to_block;

void block_file_once_installed(std::uint64_t)
{
    std::error_code error;
    if (fs::is_regular_file(file_to_block, error) && read_file(file_to_block) == "installed") {
        fs::remove(file_to_block);
        fs::create_directories(file_to_block / "locked");
    }
}

// A folder standing where a file has to be put back makes the copy fail even for root, like a locked
// game file on the player's machine.
TEST(InstallTransaction, AnUndoThatCannotPutAFileBackKeepsTheBackupsUntilRecoveryCan)
{
    TempDir workspace;
    const auto game = workspace.make_dir("game");
    workspace.write_file("game/a.dll", "original");
    workspace.write_file("game/c", "a file where the package needs a folder");
    const auto store = backup_store_paths(game, "RE2");
    InstallTransaction transaction(game, store, "install into RE2");
    transaction.begin();
    transaction.back_up("a.dll");
    transaction.install_file(workspace.write_file("package/a.dll", "installed"), "a.dll");
    transaction.install_file(workspace.write_file("package/b.dll", "new"), fs::path("new/b.dll"));
    transaction.install_file(workspace.write_file("package/x.dll", "blocked"), fs::path("c/x.dll"));
    file_to_block = game / "a.dll";
    set_change_step_observer(block_file_once_installed);

    std::string message;
    try {
        transaction.commit([](AtomicFileWriter& file) { file.write("{}"); });
    } catch (const std::exception& error) {
        message = error.what();
    }
    set_change_step_observer(nullptr);

    EXPECT_NE(message.find("\nThe install could not be undone completely."), std::string::npos) << message;
    EXPECT_NE(
        message.find(path_to_utf8(game / "a.dll") + " (backup: " + path_to_utf8(store.staging_dir / "a.dll") + ")"),
        std::string::npos)
        << message;
    EXPECT_EQ(read_file(store.staging_dir / "a.dll"), "original");
    EXPECT_EQ(read_file(game / "new/b.dll"), "new") << "nothing further is deleted";
    EXPECT_FALSE(fs::exists(store.manifest_path));
    EXPECT_THROW(recover_game_folder(game), std::runtime_error) << "the folder is still in the way";

    fs::remove_all(game / "a.dll");
    EXPECT_EQ(recover_game_folder(game), std::vector<std::string>{"The interrupted install into RE2 was undone."});
    EXPECT_EQ(snapshot_tree(game),
              (std::map<std::string, std::string>{{"Backup", "<dir>"},
                                                  {"Backup/Morvane-Updater", "<dir>"},
                                                  {"a.dll", "original"},
                                                  {"c", "a file where the package needs a folder"}}));
}

// What the caller chose not to back up is new, whatever stands at its place: an undo takes the new file
// away again rather than leave it behind.
TEST(InstallTransaction, AnUndoRemovesANewFileInstalledOverAnEntryThatWasNotBackedUp)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    TempDir workspace;
    const auto game = workspace.make_dir("game");
    fs::create_symlink("missing.dll", game / "p.dll");
    const auto store = backup_store_paths(game, "RE2");
    workspace.write_file("game/Backup/Morvane-Updater/RE2/manifest.json/blocker", "");
    InstallTransaction transaction(game, store, "install into RE2");
    transaction.begin();
    transaction.install_file(workspace.write_file("package/p.dll", "installed"), "p.dll");

    EXPECT_THROW(transaction.commit([](AtomicFileWriter& file) { file.write("{}"); }), std::exception)
        << "a folder stands where the manifest goes";

    EXPECT_FALSE(fs::exists(fs::symlink_status(game / "p.dll")));
    EXPECT_FALSE(fs::exists(store.work_dir));
}

TEST(InstallTransaction, RecoveryAfterTheCommitPointMakesTheStagedBackupsTheRestorePoint)
{
    TempDir game;
    const auto store = backup_store_paths(game.path(), "RE2");
    write_file(store.staging_dir / "a.dll", "original");
    write_file(store.retired_dir / "a.dll", "backup of an earlier install");
    write_file(store.manifest_path, R"({"game": "RE2"})");
    TransactionJournal journal;
    journal.operation = "install";
    journal.subject = "install into RE2";
    journal.replaced = {"a.dll"};
    write_journal(store, journal);

    EXPECT_EQ(recover_game_folder(game.path()),
              std::vector<std::string>{"The interrupted install into RE2 was completed."});

    EXPECT_EQ(snapshot_tree(store.key_dir),
              (std::map<std::string, std::string>{
                  {"latest", "<dir>"}, {"latest/a.dll", "original"}, {"manifest.json", R"({"game": "RE2"})"}}));
}

// Recovery acts only on the operations it knows: a journal of any other, however well formed, is
// refused before anything in the game folder changes.
TEST(InstallTransaction, RecoveryRefusesAJournalOfAnUnknownOperation)
{
    TempDir game;
    game.write_file("a.dll", "installed");
    game.write_file("n.dll", "added");
    const auto store = backup_store_paths(game.path(), "RE2");
    write_file(store.latest_dir / "a.dll", "original");
    write_file(store.manifest_path, R"({"game": "RE2"})");
    TransactionJournal journal;
    journal.operation = "uninstall";
    journal.subject = "uninstall of RE2";
    journal.put_back = {"a.dll"};
    journal.deleted = {"n.dll"};
    journal.used_manifest = {{"game", "RE2"}, {"restore_available", false}};
    write_journal(store, journal);
    const auto before = snapshot_tree(game.path());

    std::string message;
    try {
        recover_game_folder(game.path());
    } catch (const UserError& error) {
        message = error.what();
    }

    EXPECT_TRUE(message.starts_with("The record of an interrupted install or restore could not be read: " +
                                    path_to_utf8(store.journal_path) + ". Nothing was changed"))
        << message;
    EXPECT_EQ(snapshot_tree(game.path()), before);
}

} // namespace
} // namespace morvane::testing
