#include "install/archive/zip_extract.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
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
#include "core/fs/folders.h"
#include "core/fs/system_path.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/archive/case_folding.h"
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
    std::ofstream out(system_path(target), std::ios::binary | std::ios::trunc);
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

// The text by which two targets are the same file on the platform the program runs on: Windows
// compares names without regard to case, in every script; other systems compare them exactly.
std::string target_identity(const fs::path& target)
{
#ifdef _WIN32
    return fold_case(path_to_utf8(target));
#else
    return path_to_utf8(target);
#endif
}

// The entry at `index`, from a walk of the directory from its start. For the sentences of refusals.
ArchiveEntry entry_at(ArchiveDirectory& directory, std::uint64_t index)
{
    directory.rewind();
    while (auto entry = directory.next()) {
        if (entry->index == index) {
            return *entry;
        }
    }
    throw std::logic_error("no such entry");
}

// Throws for two entries whose bytes in the archive overlap: several records naming the same data would
// unpack it again and again.
void refuse_overlapping_entries(ArchiveDirectory& directory,
                                std::vector<std::pair<ArchiveContent::Extent, std::uint64_t>>& extents)
{
    std::sort(extents.begin(), extents.end(),
              [](const auto& left, const auto& right) { return left.first.first < right.first.first; });
    for (std::size_t at = 1; at < extents.size(); ++at) {
        if (extents[at].first.first < extents[at - 1].first.end) {
            const auto [earlier, later] = std::minmax(extents[at - 1].second, extents[at].second);
            throw entry_error(directory.zip_path(), entry_at(directory, later),
                              "its data overlaps that of " +
                                  escape_control_characters(entry_at(directory, earlier).name));
        }
        extents[at].first.end = std::max(extents[at].first.end, extents[at - 1].first.end);
    }
}

// Of the file entries whose indices are given (those that share a hash of their folded targets), throws
// for the first one whose target is the same file as an earlier entry's.
void refuse_repeated_targets(ArchiveDirectory& directory, const std::vector<std::uint64_t>& suspects)
{
    std::map<std::string, ArchiveEntry> first_of_target;
    directory.rewind();
    while (const auto entry = directory.next()) {
        if (!std::binary_search(suspects.begin(), suspects.end(), entry->index)) {
            continue;
        }
        const auto [earlier, added] =
            first_of_target.try_emplace(target_identity(clean_archive_entry_name(entry->name)), *entry);
        if (!added) {
            throw entry_error(directory.zip_path(), *entry,
                              "it would be written to the same file as " +
                                  escape_control_characters(earlier->second.name));
        }
    }
}

// What the extraction must know of the whole archive before it writes anything.
struct ArchiveSurvey {
    std::uintmax_t declared_size = 0; // of the file entries; the disk must hold them all
    // Whether two file entries may unpack to the same file on a file system that ignores letter case:
    // then only one thread may unpack, so that the later entry wins as it does in a single pass.
    bool may_repeat_targets = false;
};

// Reads the whole directory and every local header once, before anything is written, and refuses what
// no honest archive holds: a damaged directory or one whose record count is false, a name with a NUL
// (the system would cut it there), a local header that names another file than its record, entries
// whose bytes overlap, and two file entries that would be written to the same file. Targets are compared
// by a hash of their case-folded cleaned names, eight bytes an entry; only names that share a hash are
// read again and compared whole.
ArchiveSurvey survey(ArchiveDirectory& directory)
{
    ArchiveSurvey result;
    ArchiveContent content(directory.zip_path());
    std::vector<std::pair<std::size_t, std::uint64_t>> target_hashes; // and the entry's index
    std::vector<std::pair<ArchiveContent::Extent, std::uint64_t>> extents;
    target_hashes.reserve(static_cast<std::size_t>(directory.entry_count()));
    extents.reserve(static_cast<std::size_t>(directory.entry_count()));
    while (const auto entry = directory.next()) {
        if (entry->name.find('\0') != std::string::npos) {
            throw entry_error(directory.zip_path(), *entry, "its name holds a NUL character");
        }
        extents.emplace_back(content.extent(*entry), entry->index);
        if (!entry->names_folder()) {
            result.declared_size +=
                std::min(entry->size, std::numeric_limits<std::uintmax_t>::max() - result.declared_size);
            const auto folded = fold_case(path_to_utf8(clean_archive_entry_name(entry->name)));
            target_hashes.emplace_back(std::hash<std::string>{}(folded), entry->index);
        }
    }
    refuse_overlapping_entries(directory, extents);
    extents = {};

    std::sort(target_hashes.begin(), target_hashes.end());
    std::vector<std::uint64_t> suspects;
    for (std::size_t at = 1; at < target_hashes.size(); ++at) {
        if (target_hashes[at].first == target_hashes[at - 1].first) {
            suspects.push_back(target_hashes[at - 1].second);
            suspects.push_back(target_hashes[at].second);
        }
    }
    if (!suspects.empty()) {
        std::sort(suspects.begin(), suspects.end());
        refuse_repeated_targets(directory, suspects);
        result.may_repeat_targets = true;
    }
    directory.rewind();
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
