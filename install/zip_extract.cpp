#include "install/zip_extract.h"

#include <zip.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/paths.h"
#include "install/disk_space.h"
#include "install/entry_name.h"
#include "install/platform_files.h"
#include "install/staging.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscarder>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// One entry as the central directory describes it.
struct EntryInfo {
    std::string stored_name;
    zip_uint64_t declared_size = 0;
};

std::runtime_error entry_error(std::string_view stored_name, const fs::path& zip_path, std::string_view reason)
{
    return std::runtime_error("Could not extract " + std::string(stored_name) + " from archive " +
                              path_to_utf8(zip_path) + ": " + std::string(reason));
}

[[noreturn]] void throw_write_error(const fs::path& target)
{
    throw fs::filesystem_error("cannot write extracted file", target, std::error_code(errno, std::generic_category()));
}

ArchiveHandle open_archive(const fs::path& zip_path)
{
    int error_code = 0;
    ArchiveHandle archive(zip_open(path_to_utf8(zip_path).c_str(), ZIP_RDONLY, &error_code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        std::string message = "Could not open archive " + path_to_utf8(zip_path) + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(message);
    }
    return archive;
}

// The entry as the central directory describes it. libzip keeps the directory, so nothing is copied
// for all entries at once.
EntryInfo entry_info(zip_t* archive, zip_uint64_t index, const fs::path& zip_path)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        throw entry_error("entry " + std::to_string(index), zip_path, zip_strerror(archive));
    }
    return {stat.name, (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0};
}

bool names_folder(std::string_view stored_name)
{
    return stored_name.ends_with('/') || stored_name.ends_with('\\');
}

// The bytes the archive's file entries say they unpack to; the disk must hold them all.
std::uintmax_t declared_unpacked_size(zip_t* archive, zip_uint64_t entry_count, const fs::path& zip_path)
{
    std::uintmax_t total = 0;
    for (zip_uint64_t index = 0; index < entry_count; ++index) {
        const auto entry = entry_info(archive, index, zip_path);
        if (!names_folder(entry.stored_name)) {
            total += entry.declared_size;
        }
    }
    return total;
}

// Writes the entry's content, checking every write as it happens so that a full disk ends the
// extraction at once, and refusing to write a byte past the size the entry declares, so a lying entry
// cannot fill the disk.
void write_entry(zip_t* archive, zip_uint64_t index, const EntryInfo& info, const fs::path& zip_path,
                 const fs::path& target)
{
    EntryHandle entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        throw entry_error(info.stored_name, zip_path, zip_strerror(archive));
    }
    safe_makedirs(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw_write_error(target);
    }
    std::array<char, 64 * 1024> buffer{};
    zip_uint64_t written = 0;
    for (;;) {
        const auto count = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (count < 0) {
            throw entry_error(info.stored_name, zip_path, zip_file_strerror(entry.get()));
        }
        if (count == 0) {
            break;
        }
        if (static_cast<zip_uint64_t>(count) > info.declared_size - written) {
            throw entry_error(info.stored_name, zip_path,
                              "it unpacks to more than its declared " + format_byte_count(info.declared_size));
        }
        written += static_cast<zip_uint64_t>(count);
        if (!out.write(buffer.data(), count)) {
            throw_write_error(target);
        }
    }
    out.close();
    if (!out) {
        throw_write_error(target);
    }
    start_writeback(target);
}

void unpack_entry(zip_t* archive, zip_uint64_t index, const fs::path& zip_path, const fs::path& extract_dir)
{
    const auto entry = entry_info(archive, index, zip_path);
    const auto relative = clean_archive_entry_name(entry.stored_name);
    if (names_folder(entry.stored_name)) {
        // A folder entry whose name cleans to nothing ("./", "../") names the extraction folder.
        safe_makedirs(relative.empty() ? extract_dir : extract_dir / relative);
        return;
    }
    if (relative.empty()) {
        throw entry_error(entry.stored_name, zip_path, "Invalid file name");
    }
    write_entry(archive, index, entry, zip_path, extract_dir / relative);
}

// Hands out the entries in order to the threads that unpack them and keeps the failure of the lowest
// entry: every entry before it is still unpacked, none after it is started, so the error reported is
// the one a single pass would have met first.
class EntryQueue {
public:
    explicit EntryQueue(zip_uint64_t count) : count_(count) {}

    std::optional<zip_uint64_t> next()
    {
        const auto index = next_++;
        if (index >= count_ || index > failed_at_) {
            return std::nullopt;
        }
        return index;
    }

    void fail(zip_uint64_t index, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        if (index < failed_at_) {
            failed_at_ = index;
            failure_ = std::move(failure);
        }
    }

    void rethrow_failure() const
    {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    const zip_uint64_t count_;
    std::atomic<zip_uint64_t> next_{0};
    std::atomic<zip_uint64_t> failed_at_{std::numeric_limits<zip_uint64_t>::max()};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

void unpack_entries(zip_t* archive, const fs::path& zip_path, const fs::path& extract_dir, EntryQueue& queue)
{
    while (const auto index = queue.next()) {
        try {
            unpack_entry(archive, *index, zip_path, extract_dir);
        } catch (...) {
            queue.fail(*index, std::current_exception());
        }
    }
}

// Whether two file entries unpack to the same file (letter case aside, as on Windows): then only one
// thread may unpack, so that the later entry wins as it does in a single pass.
bool has_repeated_targets(zip_t* archive, zip_uint64_t entry_count, const fs::path& zip_path)
{
    std::unordered_set<std::string> targets;
    for (zip_uint64_t index = 0; index < entry_count; ++index) {
        const auto entry = entry_info(archive, index, zip_path);
        if (!names_folder(entry.stored_name) &&
            !targets.insert(lower_case_path(clean_archive_entry_name(entry.stored_name))).second) {
            return true;
        }
    }
    return false;
}

// Inflating is most of an install's work, so a second thread shares it where there is a second core.
// That thread needs a libzip handle of its own, which holds its own copy of the central directory
// (about 300 bytes an entry): above this many entries the copy would cost more memory than an install
// may use, and such archives are many small files, where inflating is a small part of the work.
constexpr zip_uint64_t MAX_ENTRIES_FOR_TWO_THREADS = 16384;

} // namespace

void extract_zip(const fs::path& zip_path, const fs::path& extract_dir)
{
    const auto archive = open_archive(zip_path);
    const auto entry_count = static_cast<zip_uint64_t>(zip_get_num_entries(archive.get(), 0));
    require_free_disk_space(extract_dir, declared_unpacked_size(archive.get(), entry_count, zip_path));
    EntryQueue queue(entry_count);
    if (entry_count > 1 && entry_count <= MAX_ENTRIES_FOR_TWO_THREADS && std::thread::hardware_concurrency() > 1 &&
        !has_repeated_targets(archive.get(), entry_count, zip_path)) {
        const auto second_archive = open_archive(zip_path);
        std::thread helper(unpack_entries, second_archive.get(), std::cref(zip_path), std::cref(extract_dir),
                           std::ref(queue));
        unpack_entries(archive.get(), zip_path, extract_dir, queue);
        helper.join();
    } else {
        unpack_entries(archive.get(), zip_path, extract_dir, queue);
    }
    queue.rethrow_failure();
}

} // namespace morvane
