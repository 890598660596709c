#include "install/transaction_journal.h"

#include <system_error>

#include "core/errors.h"
#include "core/paths.h"
#include "install/change_steps.h"
#include "install/platform_files.h"

namespace morvane {

namespace {

Json path_texts(const std::vector<fs::path>& paths)
{
    auto texts = Json::array();
    for (const auto& path : paths) {
        texts.push_back(path_to_utf8(path));
    }
    return texts;
}

std::vector<fs::path> paths_of(const Json& record, const char* member)
{
    std::vector<fs::path> paths;
    for (const auto& text : record.at(member)) {
        paths.push_back(path_from_utf8(text.get<std::string>()));
    }
    return paths;
}

} // namespace

void write_journal(const BackupStore& store, const TransactionJournal& journal)
{
    Json record = Json::object();
    record["operation"] = journal.operation;
    record["subject"] = journal.subject;
    record["replaced"] = path_texts(journal.replaced);
    record["added"] = path_texts(journal.added);
    record["created_dirs"] = path_texts(journal.created_dirs);
    record["put_back"] = path_texts(journal.put_back);
    record["deleted"] = path_texts(journal.deleted);
    record["emptied"] = path_texts(journal.emptied);
    record["used_manifest"] = journal.used_manifest;
    count_change_step();
    save_json_file(store.journal_path, record);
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
        journal.replaced = paths_of(*record, "replaced");
        journal.added = paths_of(*record, "added");
        journal.created_dirs = paths_of(*record, "created_dirs");
        journal.put_back = paths_of(*record, "put_back");
        journal.deleted = paths_of(*record, "deleted");
        journal.emptied = paths_of(*record, "emptied");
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
