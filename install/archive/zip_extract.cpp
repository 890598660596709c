#include "install/archive/zip_extract.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/fs/disk_space.h"
#include "core/fs/file_operations.h"
#include "core/paths.h"
#include "install/archive/entry_name.h"
#include "install/archive/zip_archive.h"
#include "install/staging/staging.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void throw_write_error(const fs::path& target)
{
    throw fs::filesystem_error("cannot write extracted file", target, std::error_code(errno, std::generic_category()));
}

// Writes the entry's content, checking every write as it happens so that a full disk ends the
// extraction at once.
void write_entry(ArchiveContent& content, const ArchiveEntry& entry, const fs::path& target)
{
    safe_makedirs(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw_write_error(target);
    }
    content.read(entry, [&](std::string_view piece) {
        if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
            throw_write_error(target);
        }
    });
    out.close();
    if (!out) {
        throw_write_error(target);
    }
    start_writeback(target);
}

void unpack_entry(ArchiveContent& content, const ArchiveEntry& entry, const fs::path& extract_dir)
{
    const auto relative = clean_archive_entry_name(entry.name);
    if (entry.names_folder()) {
        // A folder entry whose name cleans to nothing ("./", "../") names the extraction folder.
        safe_makedirs(relative.empty() ? extract_dir : extract_dir / relative);
        return;
    }
    if (relative.empty()) {
        throw entry_error(content.zip_path(), entry, "Invalid file name");
    }
    write_entry(content, entry, extract_dir / relative);
}

// Hands out the entries in order to the threads that unpack them and keeps the failure of the lowest
// entry: every entry before it is still unpacked, none after it is started, so the error reported is
// the one a single pass would have met first.
class EntryQueue {
public:
    explicit EntryQueue(ArchiveDirectory& directory) : directory_(directory) {}

    std::optional<ArchiveEntry> next()
    {
        const std::lock_guard lock(mutex_);
        if (failure_ && directory_next_index_ > failed_at_) {
            return std::nullopt;
        }
        try {
            auto entry = directory_.next();
            ++directory_next_index_;
            return entry;
        } catch (...) {
            record_failure(directory_next_index_, std::current_exception());
            return std::nullopt;
        }
    }

    void fail(std::uint64_t index, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        record_failure(index, std::move(failure));
    }

    void rethrow_failure() const
    {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void record_failure(std::uint64_t index, std::exception_ptr failure)
    {
        if (!failure_ || index < failed_at_) {
            failed_at_ = index;
            failure_ = std::move(failure);
        }
    }

    ArchiveDirectory& directory_;
    std::mutex mutex_;
    std::uint64_t directory_next_index_ = 0;
    std::uint64_t failed_at_ = 0;
    std::exception_ptr failure_;
};

void unpack_entries(const fs::path& zip_path, const fs::path& extract_dir, EntryQueue& queue)
{
    try {
        ArchiveContent content(zip_path);
        while (const auto entry = queue.next()) {
            try {
                unpack_entry(content, *entry, extract_dir);
            } catch (...) {
                queue.fail(entry->index, std::current_exception());
            }
        }
    } catch (...) {
        queue.fail(0, std::current_exception());
    }
}

// What the extraction must know of the whole archive before it writes anything.
struct ArchiveSurvey {
    std::uintmax_t declared_size = 0; // of the file entries; the disk must hold them all
    // Whether two file entries may unpack to the same file (letter case aside, as on Windows): then only
    // one thread may unpack, so that the later entry wins as it does in a single pass.
    bool may_repeat_targets = false;
};

// Reads the whole directory once, which also finds a damaged one before anything is written. Targets
// are compared by a hash of their cleaned names, eight bytes an entry; two names that merely share a
// hash cost only the second thread.
ArchiveSurvey survey(ArchiveDirectory& directory)
{
    ArchiveSurvey result;
    std::vector<std::size_t> target_hashes;
    target_hashes.reserve(static_cast<std::size_t>(directory.entry_count()));
    while (const auto entry = directory.next()) {
        if (!entry->names_folder()) {
            result.declared_size +=
                std::min(entry->size, std::numeric_limits<std::uintmax_t>::max() - result.declared_size);
            target_hashes.push_back(std::hash<std::string>{}(lower_case_path(clean_archive_entry_name(entry->name))));
        }
    }
    directory.rewind();
    std::sort(target_hashes.begin(), target_hashes.end());
    result.may_repeat_targets = std::adjacent_find(target_hashes.begin(), target_hashes.end()) != target_hashes.end();
    return result;
}

} // namespace

void extract_zip(const fs::path& zip_path, const fs::path& extract_dir)
{
    ArchiveDirectory directory(zip_path);
    const auto archive = survey(directory);
    require_free_disk_space(extract_dir, archive.declared_size);
    EntryQueue queue(directory);
    // Inflating is most of an install's work, so a second thread shares it where there is a second core.
    if (directory.entry_count() > 1 && std::thread::hardware_concurrency() > 1 && !archive.may_repeat_targets) {
        std::thread helper(unpack_entries, std::cref(zip_path), std::cref(extract_dir), std::ref(queue));
        unpack_entries(zip_path, extract_dir, queue);
        helper.join();
    } else {
        unpack_entries(zip_path, extract_dir, queue);
    }
    queue.rethrow_failure();
}

} // namespace morvane
