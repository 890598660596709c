#include "install/zip_extract.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/paths.h"

namespace morvane {

namespace {

constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = ":<>|\"?*";

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The name without a drive letter ("C:") or a UNC prefix ("//server/share"); separators already "/".
std::string_view strip_drive(std::string_view name)
{
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') {
        return name.substr(2);
    }
    if (name.starts_with("//") && (name.size() == 2 || name[2] != '/')) {
        const auto server_end = name.find('/', 2);
        const auto share_end = server_end == std::string_view::npos ? server_end : name.find('/', server_end + 1);
        return share_end == std::string_view::npos ? std::string_view{} : name.substr(share_end);
    }
    return name;
}

std::string clean_component(std::string_view component)
{
    std::string cleaned(component);
    for (auto& c : cleaned) {
        if (FORBIDDEN_NAME_CHARACTERS.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' ')) {
        cleaned.pop_back();
    }
    return cleaned;
}

struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscarder>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

std::runtime_error entry_error(std::string_view stored_name, const fs::path& zip_path, std::string_view reason)
{
    return std::runtime_error("Could not extract " + std::string(stored_name) + " from archive " +
                              path_to_utf8(zip_path) + ": " + std::string(reason));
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

void write_entry(zip_t* archive, zip_uint64_t index, std::string_view stored_name, const fs::path& zip_path,
                 const fs::path& target)
{
    EntryHandle entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        throw entry_error(stored_name, zip_path, zip_strerror(archive));
    }
    safe_makedirs(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw fs::filesystem_error("cannot write extracted file", target,
                                   std::error_code(errno, std::generic_category()));
    }
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const auto count = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (count < 0) {
            throw entry_error(stored_name, zip_path, zip_file_strerror(entry.get()));
        }
        if (count == 0) {
            break;
        }
        out.write(buffer.data(), count);
    }
    out.close();
    if (!out) {
        throw fs::filesystem_error("cannot write extracted file", target,
                                   std::error_code(errno, std::generic_category()));
    }
}

} // namespace

fs::path clean_archive_entry_name(std::string_view stored_name)
{
    std::string name(stored_name);
    for (auto& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    fs::path cleaned;
    std::string_view rest = strip_drive(name);
    while (!rest.empty()) {
        const auto end = rest.find('/');
        const auto component = clean_component(rest.substr(0, end));
        if (!component.empty()) {
            cleaned /= path_from_utf8(component);
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return cleaned;
}

void extract_zip(const fs::path& zip_path, const fs::path& extract_dir)
{
    const auto archive = open_archive(zip_path);
    const auto entry_count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < entry_count; ++index) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
        if (name == nullptr) {
            throw entry_error("entry " + std::to_string(index), zip_path, zip_strerror(archive.get()));
        }
        const std::string_view stored_name(name);
        const auto relative = clean_archive_entry_name(stored_name);
        const bool names_folder = stored_name.ends_with('/') || stored_name.ends_with('\\');
        if (names_folder) {
            // A folder entry whose name cleans to nothing ("./", "../") names the extraction folder.
            safe_makedirs(relative.empty() ? extract_dir : extract_dir / relative);
            continue;
        }
        if (relative.empty()) {
            throw entry_error(stored_name, zip_path, "Invalid file name");
        }
        write_entry(archive.get(), static_cast<zip_uint64_t>(index), stored_name, zip_path, extract_dir / relative);
    }
}

} // namespace morvane
