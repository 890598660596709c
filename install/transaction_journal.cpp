/*
 * Writes, reads and deletes an install or restore journal in the key folder, with no key or game
 * folder recorded. write_journal builds the whole JSON text in RecordText, sized in advance, and
 * replaces the journal file with it atomically before syncing the key folder. put_back, deleted
 * and emptied are held as fs::path and written as UTF-8; the other lists stay as text.
 * read_journal turns any std::exception raised during parsing into a UserError and does not check
 * the listed paths.
 */
#include "install/transaction_journal.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/atomic_file.h"
#include "core/errors.h"
#include "core/paths.h"
#include "install/change_steps.h"
#include "install/platform_files.h"

namespace morvane {

namespace {

std::vector<std::string> texts_of(const Json& record, const char* member)
{
    std::vector<std::string> texts;
    for (const auto& text : record.at(member)) {
        texts.push_back(text.get<std::string>());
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

// The record's text, written member by member rather than through a JSON document, which would hold a
// second copy of every path of a large install.
class RecordText {
public:
    // `expected_size` is about the length of the whole text: a text that grows as it is written would
    // hold it twice for a moment.
    explicit RecordText(std::size_t expected_size) { text_.reserve(expected_size); }

    // take must be the last call: it closes the object and moves the text out, leaving the builder
    // empty.
    std::string take()
    {
        text_ += newline_;
        text_ += '}';
        return std::move(text_);
    }

    void text(std::string_view name, std::string_view value)
    {
        start(name);
        append_json_string(text_, value);
    }

    // Each item goes on its own line, indented four spaces. For items a and b this gives [, "a",
    // and "b" on lines of their own and then a closing "  ]"; an empty list stays "[]".
    template <typename Texts, typename ToText> void list(std::string_view name, const Texts& items, ToText to_text)
    {
        start(name);
        text_ += '[';
        const char* separator = "";
        for (const auto& item : items) {
            text_ += separator;
            text_ += newline_;
            text_ += "    ";
            append_json_string(text_, to_text(item));
            separator = ",";
        }
        text_ += items.empty() ? "]" : std::string(newline_) + "  ]";
    }

    // Every line of the formatted value after the first gets two more spaces, so a nested object
    // lines up beneath its member name.
    void document(std::string_view name, const Json& value)
    {
        start(name);
        const auto formatted = format_json_document(value, newline_);
        for (std::size_t pos = 0; pos < formatted.size();) {
            const auto end = formatted.find(newline_, pos);
            text_.append(formatted, pos, end == std::string::npos ? std::string::npos : end - pos);
            if (end == std::string::npos) {
                break;
            }
            text_ += newline_;
            text_ += "  "; // one level deeper than at the top
            pos = end + newline_.size();
        }
    }

private:
    void start(std::string_view name)
    {
        // A size of 1 means only the opening "{" is there, so no comma goes before the first
        // member.
        text_ += text_.size() == 1 ? "" : ",";
        text_ += newline_;
        text_ += "  ";
        append_json_string(text_, name);
        text_ += ": ";
    }

    std::string_view newline_ = native_newline();
    std::string text_ = "{";
};

} // namespace

void write_journal(const BackupStore& store, const TransactionJournal& journal)
{
    const auto same = [](const std::string& text) -> const std::string& { return text; };
    const auto utf8 = [](const fs::path& path) { return path_to_utf8(path); };
    // Each path adds its length plus 8 for its quotes, comma, newline and four-space indent; the
    // 1024 covers the member names and used_manifest.
    std::size_t expected_size = 1024;
    for (const auto* texts : {&journal.replaced, &journal.added, &journal.created_dirs}) {
        for (const auto& text : *texts) {
            expected_size += text.size() + 8;
        }
    }
    for (const auto* paths : {&journal.put_back, &journal.deleted, &journal.emptied}) {
        for (const auto& path : *paths) {
            expected_size += path.native().size() + 8;
        }
    }
    RecordText record(expected_size);
    record.text("operation", journal.operation);
    record.text("subject", journal.subject);
    record.list("replaced", journal.replaced, same);
    record.list("added", journal.added, same);
    record.list("created_dirs", journal.created_dirs, same);
    record.list("put_back", journal.put_back, utf8);
    record.list("deleted", journal.deleted, utf8);
    record.list("emptied", journal.emptied, utf8);
    record.document("used_manifest", journal.used_manifest);
    // The step is counted once the whole text exists and just before the file is replaced.
    count_change_step();
    replace_file_atomically(store.journal_path, record.take());
    sync_file_system(store.key_dir);
}

std::optional<TransactionJournal> read_journal(const BackupStore& store)
{
    std::error_code error;
    // symlink_status lets a dangling link count as a journal that is present, so it is reported as
    // unreadable rather than ignored.
    if (!fs::exists(fs::symlink_status(store.journal_path, error))) {
        return std::nullopt;
    }
    // load_json_file runs outside the try, so only a null result and errors from the member reads
    // become the UserError below.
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
    // The throwing form of fs::remove: a missing journal returns false quietly, and any other
    // failure throws.
    fs::remove(store.journal_path);
}

} // namespace morvane
