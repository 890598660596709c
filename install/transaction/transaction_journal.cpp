/*
 * Writes, reads and deletes the journal of an install or restore as a JSON record in the key
 * folder. write_journal streams the members through JsonObjectText straight into an
 * AtomicFileWriter, commits it and syncs the key folder; it and remove_journal each count one
 * change step. read_journal turns every malformed record into one UnreadableJournal through
 * parse_journal. It then checks the owner and the listed paths, and reports the first problem as a
 * UserError built by stopped_folder_sentence.
 */
#include "install/transaction/transaction_journal.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/entry_status.h"
#include "core/fs/file_operations.h"
#include "core/json/json_object_writer.h"
#include "core/paths.h"
#include "core/relative_path_rule.h"
#include "core/text.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/journal_refusal.h"
#include "install/transaction/link_guard.h"

namespace morvane {

namespace {

// record.at throws for a missing member and get_ref throws for an element that is not a string;
// parse_journal turns both into UnreadableJournal.
PathList texts_of(const Json& record, const char* member)
{
    PathList texts;
    for (const auto& text : record.at(member)) {
        texts.push_back(text.get_ref<const std::string&>());
    }
    return texts;
}

// Thrown inside read_journal for a journal whose text is not what write_journal writes.
struct UnreadableJournal {};

// A null record means load_json_file produced no document, and that is unreadable like any
// malformed one.
TransactionJournal parse_journal(const std::optional<Json>& record)
{
    try {
        if (!record) {
            throw UnreadableJournal();
        }
        TransactionJournal journal;
        journal.operation = record->at("operation").get<std::string>();
        journal.subject = record->at("subject").get<std::string>();
        const bool has_key = record->contains("key");
        // key and game_root must come together: a journal with neither has the earlier format,
        // while one with only one of them is unreadable.
        if (has_key != record->contains("game_root")) {
            throw UnreadableJournal();
        }
        if (has_key) {
            journal.key = record->at("key").get<std::string>();
            journal.game_root = record->at("game_root").get<std::string>();
        }
        journal.replaced = texts_of(*record, "replaced");
        journal.added = texts_of(*record, "added");
        journal.created_dirs = texts_of(*record, "created_dirs");
        journal.put_back = texts_of(*record, "put_back");
        journal.deleted = texts_of(*record, "deleted");
        journal.emptied = texts_of(*record, "emptied");
        journal.used_manifest = record->at("used_manifest");
        // The operation is checked only after every member has been read, so both a missing member
        // and an unknown operation end in the same throw.
        if (journal.operation != "install" && journal.operation != "restore") {
            throw UnreadableJournal();
        }
        return journal;
    } catch (const UnreadableJournal&) {
    } catch (const Json::exception&) {
    }
    // Both caught kinds are rethrown as the single UnreadableJournal, so read_journal catches one
    // type only.
    throw UnreadableJournal();
}

bool is_same_folder(const fs::path& recorded, const fs::path& game_root)
{
    std::error_code error;
    // Equal text settles it at once; otherwise same_file compares the folders themselves, so two
    // spellings of one game folder still match. Its error code is not examined.
    return recorded == game_root || same_file(recorded, game_root, error);
}

// The problem sentence when the journal belongs to another key or game folder; empty when it is this
// store's own.
std::string owner_problem(const BackupStore& store, const TransactionJournal& journal)
{
    if (!journal.key) {
        // An earlier-version journal has no key, so its subject stands in for one: for operation
        // "restore" and key "RE2" it must read "restore of RE2".
        if (journal.subject == journal_subject(journal.operation, store.key)) {
            return {};
        }
        return "The record of an interrupted " + escape_control_characters(journal.subject) + " was found in " +
               path_to_utf8(store.key_dir) + ", which belongs to " + store.key + ".";
    }
    // The key and the folder must both match; the same key for a second game folder is reported as
    // another owner.
    if (*journal.key == store.key && is_same_folder(path_from_utf8(*journal.game_root), store.game_root)) {
        return {};
    }
    return "The record of an interrupted install or restore in " + path_to_utf8(store.key_dir) + " belongs to " +
           escape_control_characters(*journal.key) + " in " + escape_control_characters(*journal.game_root) +
           ", not to " + store.key + " in " + path_to_utf8(store.game_root) + ".";
}

// The problem sentence for the first path that is not inside the game folder, or whose folder (or its
// backup's) leads out through a link; empty when every path is fine.
std::string path_problem(const BackupStore& store, const TransactionJournal& journal)
{
    // Every path is checked as text first, so a path outside the game folder is reported before
    // any link lookup touches the disk.
    const std::string lists = "The record of an interrupted install or restore lists a path ";
    for (const auto* paths : {&journal.replaced, &journal.added, &journal.created_dirs, &journal.put_back,
                              &journal.deleted, &journal.emptied}) {
        for (const auto text : *paths) {
            if (!is_inside_game_folder(text)) {
                return lists + "outside the game folder: " + escape_control_characters(text) + ".";
            }
        }
    }
    // Each finder resolves the paths beneath its own root: the game folder, the staging folder and
    // the "latest" folder.
    OutsideLinkFinder game(store.game_root);
    OutsideLinkFinder staged(store.staging_dir);
    OutsideLinkFinder latest(store.latest_dir);
    const auto through_link = [&](std::string_view text, const std::optional<OutsideLink>& link) {
        return lists + "that leads out of the game folder through a link: " + std::string(text) + " (" +
               path_to_utf8(link->linked_folder) + " leads to " + path_to_utf8(link->leads_to) + ").";
    };
    for (const auto* paths : {&journal.replaced, &journal.added, &journal.created_dirs, &journal.put_back,
                              &journal.deleted, &journal.emptied}) {
        for (const auto text : *paths) {
            if (const auto link = game.find(text)) {
                return through_link(text, link);
            }
        }
    }
    // Replaced files have their backups in staging and put-back files come from "latest", so only
    // those two lists are also checked beneath the backup folders.
    for (const auto& [paths, backups] :
         {std::pair{&journal.replaced, &staged}, std::pair{&journal.put_back, &latest}}) {
        for (const auto text : *paths) {
            if (const auto link = backups->find(text)) {
                return through_link(text, link);
            }
        }
    }
    return {};
}

} // namespace

std::string journal_subject(std::string_view operation, std::string_view key)
{
    // The renderer's backup key names the game's key and uses "in" for both operations; other keys
    // use "into" for an install and "of" otherwise.
    if (key == FENNICK_BACKUP_KEY) {
        return "Fennick renderer " + std::string(operation) + (operation == "install" ? " into " : " in ") +
               std::string(FENNICK_GAME_KEY);
    }
    return std::string(operation) + (operation == "install" ? " into " : " of ") + std::string(key);
}

void write_journal(const BackupStore& store, const TransactionJournal& journal)
{
    const auto same = [](std::string_view text) { return text; };
    // The step is counted before the file is opened, so it counts even when the write then fails.
    count_change_step();
    AtomicFileWriter file(store.journal_path);
    JsonObjectText record([&](std::string_view piece) { file.write(piece); });
    record.text("operation", journal.operation);
    record.text("subject", journal.subject);
    // The key and game folder come from the store, not from the journal, so the owner check in
    // read_journal compares against the store that wrote it.
    record.text("key", store.key);
    record.text("game_root", path_to_utf8(store.game_root));
    record.list("replaced", journal.replaced, same);
    record.list("added", journal.added, same);
    record.list("created_dirs", journal.created_dirs, same);
    record.list("put_back", journal.put_back, same);
    record.list("deleted", journal.deleted, same);
    record.list("emptied", journal.emptied, same);
    record.value("used_manifest", journal.used_manifest);
    record.finish();
    file.commit();
    // Syncing the key folder puts the journal's folder entry on the disk as well, not just its
    // bytes.
    sync_file_system(store.key_dir);
}

std::optional<TransactionJournal> read_journal(const BackupStore& store)
{
    std::error_code error;
    if (!entry_exists(store.journal_path, error)) {
        return std::nullopt;
    }
    TransactionJournal journal;
    try {
        // Parse failures become a UserError that names the journal's path.
        journal = parse_journal(load_json_file(store.journal_path));
    } catch (const UnreadableJournal&) {
        throw UserError(stopped_folder_sentence(store, "The record of an interrupted install or restore could not be "
                                                       "read: " +
                                                           path_to_utf8(store.journal_path) + "."));
    }
    // Both sentences are built before either is thrown, so the paths are checked even when the
    // owner is wrong; the owner problem is the one reported.
    for (const auto& problem : {owner_problem(store, journal), path_problem(store, journal)}) {
        if (!problem.empty()) {
            throw UserError(stopped_folder_sentence(store, problem));
        }
    }
    return journal;
}

void remove_journal(const BackupStore& store)
{
    count_change_step();
    std::error_code error;
    // A removal error is thrown as filesystem_error carrying the journal's path.
    if (remove_entry(store.journal_path, error); error) {
        throw fs::filesystem_error("cannot remove", store.journal_path, error);
    }
}

} // namespace morvane
