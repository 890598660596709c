#include "install/transaction/transaction_journal.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/file_operations.h"
#include "core/json/json_object_writer.h"
#include "core/paths.h"
#include "install/transaction/change_steps.h"

namespace morvane {

namespace {

PathList texts_of(const Json& record, const char* member)
{
    PathList texts;
    for (const auto& text : record.at(member)) {
        texts.push_back(text.get_ref<const std::string&>());
    }
    return texts;
}

} // namespace

void write_journal(const BackupStore& store, const TransactionJournal& journal)
{
    const auto same = [](std::string_view text) { return text; };
    count_change_step();
    AtomicFileWriter file(store.journal_path);
    JsonObjectText record([&](std::string_view piece) { file.write(piece); });
    record.text("operation", journal.operation);
    record.text("subject", journal.subject);
    record.list("replaced", journal.replaced, same);
    record.list("added", journal.added, same);
    record.list("created_dirs", journal.created_dirs, same);
    record.list("put_back", journal.put_back, same);
    record.list("deleted", journal.deleted, same);
    record.list("emptied", journal.emptied, same);
    record.value("used_manifest", journal.used_manifest);
    record.finish();
    file.commit();
    sync_file_system(store.key_dir);
}

std::optional<TransactionJournal> read_journal(const BackupStore& store)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(store.journal_path, error))) {
        return std::nullopt;
    }
    const auto record = load_json_file(store.journal_path);
    try {
        if (!record) {
            throw std::runtime_error("unreadable");
        }
        TransactionJournal journal;
        journal.operation = record->at("operation").get<std::string>();
        journal.subject = record->at("subject").get<std::string>();
        journal.replaced = texts_of(*record, "replaced");
        journal.added = texts_of(*record, "added");
        journal.created_dirs = texts_of(*record, "created_dirs");
        journal.put_back = texts_of(*record, "put_back");
        journal.deleted = texts_of(*record, "deleted");
        journal.emptied = texts_of(*record, "emptied");
        journal.used_manifest = record->at("used_manifest");
        if (journal.operation != "install" && journal.operation != "restore") {
            throw std::runtime_error("unknown operation");
        }
        return journal;
    } catch (const std::exception&) {
        throw UserError("The record of an interrupted install or restore could not be read: " +
                        path_to_utf8(store.journal_path));
    }
}

void remove_journal(const BackupStore& store)
{
    count_change_step();
    fs::remove(store.journal_path);
}

} // namespace morvane
