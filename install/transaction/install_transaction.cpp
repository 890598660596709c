#include "install/transaction/install_transaction.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/fs/atomic_file.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/fs/system_path.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/transaction_files.h"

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

// Appends the folders below the game folder that must be created for `target` and were not seen
// before, parents first.
void add_missing_folders(const fs::path& game_root, std::string_view target, std::unordered_set<std::string>& seen,
                         PathList& missing)
{
    // Most targets share their folder with the one before: a folder seen means its parents were too.
    const auto last_separator = target.find_last_of(
        std::string_view("/\\", fs::path::preferred_separator == '/' ? 1 : 2)); // a backslash only on Windows
    if (last_separator == std::string_view::npos || seen.contains(std::string(target.substr(0, last_separator)))) {
        return;
    }
    fs::path folder;
    for (const auto& component : path_from_utf8(target).parent_path()) {
        folder /= component;
        auto text = path_to_utf8(folder);
        if (!seen.contains(text) && !exists_no_follow(game_root / folder)) {
            missing.push_back(text);
        }
        seen.insert(std::move(text));
    }
}

void remove_changes_marker(const BackupStore& store)
{
    if (exists_no_follow(store.changes_marker_path)) {
        count_change_step();
        std::error_code error;
        remove_entry(store.changes_marker_path, error);
    }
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
                  const std::unordered_set<std::string_view>* changed, const std::string& failure_text)
{
    const auto was_changed = [&](std::string_view rel_path) {
        return changed == nullptr || changed->contains(rel_path);
    };
    std::vector<std::string> not_put_back;
    for (const auto& rel_path : journal.replaced) {
        const auto backup = store.staging_dir / path_from_utf8(rel_path);
        const auto target = game_root / path_from_utf8(rel_path);
        std::error_code error;
        if (!was_changed(rel_path) || same_file(backup, target, error)) {
            continue;
        }
        try {
            put_copy(backup, target);
        } catch (const std::exception&) {
            // A file that never changed, such as the locked one that stopped the install, needs nothing.
            if (!same_content(backup, target)) {
                not_put_back.emplace_back(rel_path);
            }
        }
    }
    if (!not_put_back.empty()) {
        std::string message = failure_text + (failure_text.empty() ? "" : "\n") +
                              "The install could not be undone completely. These files could not be put back "
                              "from their backups:";
        for (const auto& rel_path : not_put_back) {
            message += "\n" + path_to_utf8(game_root / path_from_utf8(rel_path)) +
                       " (backup: " + path_to_utf8(store.staging_dir / path_from_utf8(rel_path)) + ")";
        }
        throw std::runtime_error(message);
    }

    for (const auto& rel_path : journal.added) {
        const auto target = game_root / path_from_utf8(rel_path);
        std::error_code error;
        if (was_changed(rel_path) && entry_type(target, error) == EntryType::file) {
            count_change_step();
            remove_entry(target, error);
        }
    }
    for (auto folder = journal.created_dirs.size(); folder-- > 0;) { // children before their parents
        const auto path = game_root / path_from_utf8(journal.created_dirs[folder]);
        std::error_code error;
        if (exists_no_follow(path)) {
            count_change_step();
            remove_entry(path, error); // only an empty folder goes
        }
    }
    for (const auto* list : {&journal.replaced, &journal.added}) {
        for (const auto& rel_path : *list) {
            remove_temporary_beside(game_root / path_from_utf8(rel_path));
        }
    }
    sync_file_system(game_root);
    // The marker goes first, then the journal: without both, the staged backups are plain leftovers.
    remove_changes_marker(store);
    remove_journal(store);
    remove_work_dir(store);
}

// After the commit point: the staged backups take the place of "latest", and the operation ends.
void finish_install(const BackupStore& store)
{
    if (is_folder(store.staging_dir)) {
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

// The work folder starts empty, so a staged file is one this transaction staged.
bool InstallTransaction::is_staged(std::string_view rel_path) const
{
    return exists_no_follow(store_.staging_dir / path_from_utf8(rel_path));
}

fs::path InstallTransaction::source_of(std::size_t install) const
{
    const auto& source = sources_[install_sources_[install]];
    return source.is_root ? source.path / path_from_utf8(install_targets_[install]) : source.path;
}

void InstallTransaction::back_up(const fs::path& rel_path)
{
    auto text = path_to_utf8(rel_path);
    if (!is_staged(text)) {
        stage_file(game_root_ / rel_path, store_.staging_dir / rel_path);
        replaced_.push_back(text);
    }
}

void InstallTransaction::install_file(const fs::path& src_file, const fs::path& rel_path)
{
    sources_.push_back({src_file, false});
    install_sources_.push_back(static_cast<std::uint32_t>(sources_.size() - 1));
    install_targets_.push_back(path_to_utf8(rel_path));
}

void InstallTransaction::install_file_from(const fs::path& source_root, std::string_view rel_path)
{
    if (sources_.empty() || !sources_.back().is_root || sources_.back().path != source_root) {
        sources_.push_back({source_root, true});
    }
    install_sources_.push_back(static_cast<std::uint32_t>(sources_.size() - 1));
    install_targets_.push_back(rel_path);
}

void InstallTransaction::remove_file(const fs::path& rel_path)
{
    removals_.push_back(path_to_utf8(rel_path));
}

void InstallTransaction::commit(const std::function<void(AtomicFileWriter&)>& write_manifest)
{
    count_change_step();
    {
        AtomicFileWriter manifest_file(store_.staged_manifest_path);
        write_manifest(manifest_file);
        manifest_file.commit();
    }

    TransactionJournal journal;
    journal.operation = "install";
    journal.subject = subject_;
    journal.replaced = std::move(replaced_);
    // Each target once, at its first install; sorting indices finds the repeats without a second copy
    // of the paths.
    const auto& targets = install_targets_;
    std::vector<std::uint32_t> by_target(targets.size());
    std::iota(by_target.begin(), by_target.end(), 0);
    std::stable_sort(by_target.begin(), by_target.end(),
                     [&](std::uint32_t left, std::uint32_t right) { return targets[left] < targets[right]; });
    std::vector<bool> repeated(targets.size());
    for (std::size_t at = 1; at < by_target.size(); ++at) {
        repeated[by_target[at]] = targets[by_target[at]] == targets[by_target[at - 1]];
    }
    by_target = {};
    std::unordered_set<std::string> folders_seen;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        const auto target = targets[index];
        if (repeated[index]) {
            continue;
        }
        if (!is_staged(target)) {
            journal.added.push_back(target);
        }
        add_missing_folders(game_root_, target, folders_seen, journal.created_dirs);
    }
    // The staged backups, unpacked files and manifest reach the disk with the journal.
    write_journal(store_, journal);

    std::size_t installs_begun = 0;
    std::vector<const std::string*> removed;
    try {
        // From here on the game folder may change: should the journal be lost, the staged backups are kept.
        count_change_step();
        if (!std::ofstream(system_path(store_.changes_marker_path))) {
            throw fs::filesystem_error("cannot create", store_.changes_marker_path,
                                       std::make_error_code(std::errc::io_error));
        }
        for (const auto& folder : journal.created_dirs) {
            count_change_step();
            create_folder(game_root_ / path_from_utf8(folder));
        }
        for (std::size_t install = 0; install < targets.size(); ++install) {
            ++installs_begun;
            move_over(source_of(install), game_root_ / path_from_utf8(targets[install]));
        }
        for (const auto& rel_path : removals_) {
            const auto target = game_root_ / path_from_utf8(rel_path);
            std::error_code error;
            if (entry_type(target, error) == EntryType::file) {
                removed.push_back(&rel_path);
                count_change_step();
                remove_entry(target, error);
            }
        }
        sync_file_system(game_root_);
        // The commit point: from here on the new manifest describes the game folder.
        count_change_step();
        rename_replacing(store_.staged_manifest_path, store_.manifest_path);
    } catch (...) {
        const auto failure = std::current_exception();
        keep_work_ = true; // until the game folder is whole again
        std::unordered_set<std::string_view> changed;
        for (std::size_t index = 0; index < installs_begun; ++index) {
            changed.insert(targets[index]);
        }
        for (const auto* rel_path : removed) {
            changed.insert(*rel_path);
        }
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
