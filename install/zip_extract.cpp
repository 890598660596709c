#include "install/zip_extract.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/paths.h"
#include "install/disk_space.h"
#include "install/entry_name.h"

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

std::vector<EntryInfo> read_directory(zip_t* archive, const fs::path& zip_path)
{
    std::vector<EntryInfo> entries;
    const auto entry_count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entry_count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0) {
            throw entry_error("entry " + std::to_string(index), zip_path, zip_strerror(archive));
        }
        entries.push_back({stat.name, (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0});
    }
    return entries;
}

bool names_folder(std::string_view stored_name)
{
    return stored_name.ends_with('/') || stored_name.ends_with('\\');
}

// The bytes the archive's file entries say they unpack to; the disk must hold them all.
std::uintmax_t declared_unpacked_size(const std::vector<EntryInfo>& entries)
{
    std::uintmax_t total = 0;
    for (const auto& entry : entries) {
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
}

} // namespace

void extract_zip(const fs::path& zip_path, const fs::path& extract_dir)
{
    const auto archive = open_archive(zip_path);
    const auto entries = read_directory(archive.get(), zip_path);
    require_free_disk_space(extract_dir, declared_unpacked_size(entries));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto& entry = entries[index];
        const auto relative = clean_archive_entry_name(entry.stored_name);
        if (names_folder(entry.stored_name)) {
            // A folder entry whose name cleans to nothing ("./", "../") names the extraction folder.
            safe_makedirs(relative.empty() ? extract_dir : extract_dir / relative);
            continue;
        }
        if (relative.empty()) {
            throw entry_error(entry.stored_name, zip_path, "Invalid file name");
        }
        write_entry(archive.get(), index, entry, zip_path, extract_dir / relative);
    }
}

} // namespace morvane
