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

// The entry's cleaned name; a name no cleaning makes acceptable throws the entry's error.
fs::path cleaned_name(const fs::path& zip_path, const ArchiveEntry& entry)
{
    try {
        return clean_archive_entry_name(entry.name);
    } catch (const RefusedEntryName& refusal) {
        throw entry_error(zip_path, entry, refusal.what());
    }
}

void unpack_entry(ArchiveContent& content, const ArchiveEntry& entry, const fs::path& extract_dir)
{
    const auto relative = cleaned_name(content.zip_path(), entry);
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

// The text by which two targets (UTF-8, as path_to_utf8 gives them) are the same file on the platform
// the program runs on: Windows compares names without regard to case, in every script; other systems
// compare them exactly.
std::string target_identity(std::string_view target)
{
#ifdef _WIN32
    return fold_case(target);
#else
    return std::string(target);
#endif
}

// The longest file or folder name, and the longest path, the system takes: in bytes on POSIX systems, in
// UTF-16 units on Windows (through the long-path form).
#ifdef _WIN32
constexpr std::size_t NAME_LIMIT = 255;
constexpr std::size_t PATH_LIMIT = 32767 - 5; // less the long-path prefix and the closing NUL
constexpr std::string_view LIMIT_UNIT = "characters";
#else
constexpr std::size_t NAME_LIMIT = 255;
constexpr std::size_t PATH_LIMIT = 4096 - 1;
constexpr std::string_view LIMIT_UNIT = "bytes";
#endif

// Throws for an entry whose name the file system could not take, below `extract_dir`.
void refuse_too_long_name(const fs::path& zip_path, const ArchiveEntry& entry, const fs::path& extract_dir,
                          const fs::path& target)
{
    for (const auto& part : target) {
        if (part.native().size() > NAME_LIMIT) {
            throw entry_error(zip_path, entry,
                              "its name holds a part longer than the " + std::to_string(NAME_LIMIT) + " " +
                                  std::string(LIMIT_UNIT) + " a file or folder name may have");
        }
    }
    if ((extract_dir / target).native().size() > PATH_LIMIT) {
        throw entry_error(zip_path, entry,
                          "its name, in the folder it is unpacked to, is longer than the " +
                              std::to_string(PATH_LIMIT) + " " + std::string(LIMIT_UNIT) + " a path may have");
    }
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
        const auto [earlier, added] = first_of_target.try_emplace(
            target_identity(path_to_utf8(cleaned_name(directory.zip_path(), *entry))), *entry);
        if (!added) {
            throw entry_error(directory.zip_path(), *entry,
                              "it would be written to the same file as " +
                                  escape_control_characters(earlier->second.name));
        }
    }
}

// The folders an entry's target needs (the folders of the path, and for a folder entry the path itself),
// as prefixes of its UTF-8 text, for `visit` with each one's length.
template <typename Visit> void for_each_folder(std::string_view target, bool names_folder, Visit&& visit)
{
    constexpr auto separator = static_cast<char>(fs::path::preferred_separator); // as path_to_utf8 writes it
    for (auto at = target.find(separator); at != std::string_view::npos; at = target.find(separator, at + 1)) {
        visit(at);
    }
    if (names_folder && !target.empty()) {
        visit(target.size());
    }
}

// Throws for an entry that would be written inside the target of a file entry: through a link that the
// archive stores (a Unix symbolic link is unpacked as a file holding where it points), or below a plain
// file. `file_hashes` are the sorted hashes of the file entries' case-folded targets; the entries whose
// folders share one are read again and compared whole.
void refuse_writes_through_files(ArchiveDirectory& directory,
                                 const std::vector<std::pair<std::size_t, std::uint64_t>>& file_hashes)
{
    const auto hashed = [&](std::size_t hash) {
        return std::binary_search(file_hashes.begin(), file_hashes.end(),
                                  std::pair<std::size_t, std::uint64_t>{hash, 0},
                                  [](const auto& left, const auto& right) { return left.first < right.first; });
    };
    // A folder that is also a file's target, with the first entry that needs it.
    std::map<std::string, std::uint64_t> suspect_folders;
    directory.rewind();
    while (const auto entry = directory.next()) {
        const auto target = path_to_utf8(cleaned_name(directory.zip_path(), *entry));
        const auto folded = fold_case(target);
        for_each_folder(folded, entry->names_folder(), [&](std::size_t length) {
            if (hashed(std::hash<std::string_view>{}(std::string_view(folded).substr(0, length)))) {
                suspect_folders.try_emplace(target_identity(std::string_view(target).substr(0, length)), entry->index);
            }
        });
    }
    if (suspect_folders.empty()) {
        return;
    }
    std::optional<std::pair<std::uint64_t, ArchiveEntry>> first; // the entry writing through, and the file
    directory.rewind();
    while (const auto entry = directory.next()) {
        if (entry->names_folder()) {
            continue;
        }
        const auto found =
            suspect_folders.find(target_identity(path_to_utf8(cleaned_name(directory.zip_path(), *entry))));
        if (found != suspect_folders.end() && (!first || found->second < first->first)) {
            first.emplace(found->second, *entry);
        }
    }
    if (first) {
        const auto& file = first->second;
        throw entry_error(
            directory.zip_path(), entry_at(directory, first->first),
            file.names_link()
                ? escape_control_characters(file.name) + " is a link; the package may not write through it"
                : "it needs a folder where the archive has the file " + escape_control_characters(file.name));
    }
}

// What the extraction must know of the whole archive before it writes anything.
struct ArchiveSurvey {
    std::uintmax_t declared_size = 0; // of the file entries; the disk must hold them all
    // Whether two file entries may unpack to the same file on a file system that ignores letter case:
    // then only one thread may unpack, so that the later entry wins as it does in a single pass.
    bool may_repeat_targets = false;
};

// Reads the whole directory and every local header, before anything is written, and refuses what no
// honest archive holds or no file system takes: a damaged directory or one whose record count is false,
// a name that no cleaning makes acceptable (a control character, NUL included: the system would cut the
// name there), a name too long for the file system, a local header that names another file than its
// record, entries whose bytes overlap, two file entries that would be written to the same file, and an
// entry written through a link or a file of the archive. Targets are compared by a hash of their
// case-folded cleaned names, eight bytes an entry; only names that share a hash are read again and
// compared whole.
ArchiveSurvey survey(ArchiveDirectory& directory, const fs::path& extract_dir)
{
    ArchiveSurvey result;
    ArchiveContent content(directory.zip_path());
    std::vector<std::pair<std::size_t, std::uint64_t>> target_hashes; // and the entry's index
    std::vector<std::pair<ArchiveContent::Extent, std::uint64_t>> extents;
    target_hashes.reserve(static_cast<std::size_t>(directory.entry_count()));
    extents.reserve(static_cast<std::size_t>(directory.entry_count()));
    while (const auto entry = directory.next()) {
        const auto target = cleaned_name(directory.zip_path(), *entry);
        refuse_too_long_name(directory.zip_path(), *entry, extract_dir, target);
        extents.emplace_back(content.extent(*entry), entry->index);
        if (!entry->names_folder()) {
            result.declared_size +=
                std::min(entry->size, std::numeric_limits<std::uintmax_t>::max() - result.declared_size);
            target_hashes.emplace_back(std::hash<std::string>{}(fold_case(path_to_utf8(target))), entry->index);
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
    refuse_writes_through_files(directory, target_hashes);
    directory.rewind();
    return result;
}

} // namespace

void extract_zip(const fs::path& zip_path, const fs::path& extract_dir)
{
    ArchiveDirectory directory(zip_path);
    const auto archive = survey(directory, extract_dir);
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
