#include "install/install_transaction.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/paths.h"
#include "install/change_steps.h"
#include "install/platform_files.h"
#include "install/staging.h"
#include "install/transaction_files.h"

namespace morvane {

namespace {

std::string message_of(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// The folders below the game folder that must be created for the targets, parents first.
std::vector<fs::path> missing_folders(const fs::path& game_root, const std::vector<fs::path>& targets)
{
    std::vector<fs::path> missing;
    std::unordered_set<std::string> seen;
    for (const auto& rel_path : targets) {
        fs::path folder;
        for (const auto& component : rel_path.parent_path()) {
            folder /= component;
            if (seen.insert(path_to_utf8(folder)).second && !exists_no_follow(game_root / folder)) {
                missing.push_back(folder);
            }
        }
    }
    return missing;
}

void remove_work_dir(const BackupStore& store)
{
    if (exists_no_follow(store.work_dir)) {
        count_change_step();
        remove_tree_ignoring_errors(store.work_dir);
    }
}

// Puts the game folder back from the staged backups. `changed` limits the work to the targets this
// process changed; recovery, which cannot know, passes null and puts back every target whose game file
// is not already the backed-up file itself.
void undo_install(const fs::path& game_root, const BackupStore& store, const TransactionJournal& journal,
                  const std::unordered_set<std::string>* changed, const std::string& failure_text)
{
    const auto was_changed = [&](const fs::path& rel_path) {
        return changed == nullptr || changed->contains(path_to_utf8(rel_path));
    };
    std::vector<fs::path> not_put_back;
    for (const auto& rel_path : journal.replaced) {
        const auto backup = store.staging_dir / rel_path;
        const auto target = game_root / rel_path;
        std::error_code error;
        if (!was_changed(rel_path) || fs::equivalent(backup, target, error)) {
            continue;
        }
        try {
            put_copy(backup, target);
        } catch (const std::exception&) {
            // A file that never changed, such as the locked one that stopped the install, needs nothing.
            if (!same_content(backup, target)) {
                not_put_back.push_back(rel_path);
            }
        }
    }
    if (!not_put_back.empty()) {
        std::string message = failure_text + (failure_text.empty() ? "" : "\n") +
                              "The install could not be undone completely. These files could not be put back "
                              "from their backups:";
        for (const auto& rel_path : not_put_back) {
            message += "\n" + path_to_utf8(game_root / rel_path) +
                       " (backup: " + path_to_utf8(store.staging_dir / rel_path) + ")";
        }
        throw std::runtime_error(message);
    }

    for (const auto& rel_path : journal.added) {
        std::error_code error;
        if (was_changed(rel_path) && fs::is_regular_file(fs::symlink_status(game_root / rel_path, error))) {
            count_change_step();
            remove_entry(game_root / rel_path, error);
        }
    }
    for (auto folder = journal.created_dirs.rbegin(); folder != journal.created_dirs.rend(); ++folder) {
        std::error_code error;
        if (exists_no_follow(game_root / *folder)) {
            count_change_step();
            fs::remove(game_root / *folder, error); // only an empty folder goes
        }
    }
    for (const auto& rel_path : journal.replaced) {
        remove_temporary_beside(game_root / rel_path);
    }
    for (const auto& rel_path : journal.added) {
        remove_temporary_beside(game_root / rel_path);
    }
    sync_file_system(game_root);
    // The journal goes first: without it the staged backups are plain leftovers.
    remove_journal(store);
    remove_work_dir(store);
}

// After the commit point: the staged backups take the place of "latest", and the operation ends.
void finish_install(const BackupStore& store)
{
    if (fs::is_directory(store.staging_dir)) {
        if (exists_no_follow(store.latest_dir)) {
            count_change_step();
            rename_path(store.latest_dir, store.retired_dir);
        }
        count_change_step();
        rename_path(store.staging_dir, store.latest_dir);
    }
    sync_file_system(store.key_dir);
    remove_work_dir(store);
    remove_journal(store);
}

} // namespace

InstallTransaction::InstallTransaction(fs::path game_root, BackupStore store, std::string subject)
    : game_root_(std::move(game_root)), store_(std::move(store)), subject_(std::move(subject))
{
}

InstallTransaction::~InstallTransaction()
{
    if (!keep_work_) {
        remove_work_dir(store_);
    }
}

void InstallTransaction::begin()
{
    remove_work_dir(store_);
    count_change_step();
    safe_makedirs(store_.staging_dir);
}

void InstallTransaction::back_up(const fs::path& rel_path)
{
    if (backed_up_.insert(path_to_utf8(rel_path)).second) {
        stage_file(game_root_ / rel_path, store_.staging_dir / rel_path);
        replaced_.push_back(rel_path);
    }
}

void InstallTransaction::install_file(const fs::path& src_file, const fs::path& rel_path)
{
    installs_.push_back({src_file, rel_path});
}

void InstallTransaction::remove_file(const fs::path& rel_path)
{
    removals_.push_back(rel_path);
}

void InstallTransaction::commit(const Json& manifest)
{
    count_change_step();
    save_json_file(store_.staged_manifest_path, manifest);

    TransactionJournal journal;
    journal.operation = "install";
    journal.subject = subject_;
    journal.replaced = replaced_;
    std::unordered_set<std::string> listed;
    std::vector<fs::path> targets;
    for (const auto& install : installs_) {
        const auto key = path_to_utf8(install.rel_path);
        if (listed.insert(key).second) {
            targets.push_back(install.rel_path);
            if (!backed_up_.contains(key)) {
                journal.added.push_back(install.rel_path);
            }
        }
    }
    journal.created_dirs = missing_folders(game_root_, targets);
    // The staged backups, unpacked files and manifest reach the disk with the journal.
    write_journal(store_, journal);

    std::unordered_set<std::string> changed;
    try {
        for (const auto& folder : journal.created_dirs) {
            count_change_step();
            fs::create_directory(game_root_ / folder);
        }
        for (const auto& install : installs_) {
            changed.insert(path_to_utf8(install.rel_path));
            move_over(install.src_file, game_root_ / install.rel_path);
        }
        for (const auto& rel_path : removals_) {
            std::error_code error;
            if (fs::is_regular_file(fs::symlink_status(game_root_ / rel_path, error))) {
                changed.insert(path_to_utf8(rel_path));
                count_change_step();
                remove_entry(game_root_ / rel_path, error);
            }
        }
        sync_file_system(game_root_);
        // The commit point: from here on the new manifest describes the game folder.
        count_change_step();
        rename_replacing(store_.staged_manifest_path, store_.manifest_path);
    } catch (...) {
        const auto failure = std::current_exception();
        keep_work_ = true; // until the game folder is whole again
        undo_install(game_root_, store_, journal, &changed, message_of(failure));
        keep_work_ = false;
        std::rethrow_exception(failure);
    }
    keep_work_ = true; // the journal completes the switch should finishing fail
    finish_install(store_);
    keep_work_ = false;
}

bool recover_install(const fs::path& game_root, const BackupStore& store, const TransactionJournal& journal)
{
    if (exists_no_follow(store.staged_manifest_path)) {
        undo_install(game_root, store, journal, nullptr, "");
        return false;
    }
    finish_install(store);
    return true;
}

} // namespace morvane
