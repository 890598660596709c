// The record of intent that recovery reads from a key folder after a crash. Invariants: a record is
// either refused with a sentence or read as an install or a restore whose every path names something
// inside the game folder (recovery deletes and renames what the record lists), and a record that was
// read, written back and read again is the same record.
#include <cstdint>
#include <stdexcept>

#include "core/relative_path_rule.h"
#include "fuzz_support.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/transaction_journal.h"

using namespace morvane;

namespace {

bool same(const TransactionJournal& a, const TransactionJournal& b)
{
    return a.operation == b.operation && a.subject == b.subject && a.replaced == b.replaced && a.added == b.added &&
           a.created_dirs == b.created_dirs && a.put_back == b.put_back && a.deleted == b.deleted &&
           a.emptied == b.emptied && a.used_manifest == b.used_manifest;
}

void check_paths(const PathList& paths)
{
    for (const auto path : paths) {
        if (path.empty() || !is_inside_game_folder(path)) {
            fuzz::fail("every path of a journal that was read lies inside the game folder", path);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto store = backup_store_paths(fuzz::scratch_folder() / "game", "RE2");
    fuzz::write_file(store.journal_path, fuzz::as_text(data, size));
    std::optional<TransactionJournal> journal;
    try {
        journal = read_journal(store);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!journal) {
        fuzz::fail("a journal file that exists is read or refused");
    }
    if (journal->operation != "install" && journal->operation != "restore") {
        fuzz::fail("a journal read is an install or a restore", journal->operation);
    }
    for (const auto* paths : {&journal->replaced, &journal->added, &journal->created_dirs, &journal->put_back,
                              &journal->deleted, &journal->emptied}) {
        check_paths(*paths);
    }
    write_journal(store, *journal);
    const auto again = read_journal(store);
    if (!again || !same(*journal, *again)) {
        fuzz::fail("a journal written back reads as the same journal");
    }
    return 0;
}
