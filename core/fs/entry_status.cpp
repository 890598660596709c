/*
 * Derives the yes-or-no path queries from entry_type and target_type by comparing a single
 * EntryType; the forms without an error code go through a helper that throws filesystem_error
 * whenever the query reports one.
 */
#include "core/fs/entry_status.h"

namespace morvane {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path, std::error_code& error)
{
    return target_type(path, error) == EntryType::folder;
}

namespace {

EntryType target_type_or_throw(const fs::path& path)
{
    std::error_code error;
    const auto type = target_type(path, error);
    if (error) {
        throw fs::filesystem_error("cannot read the type of", path, error);
    }
    return type;
}

} // namespace

bool is_folder(const fs::path& path)
{
    return target_type_or_throw(path) == EntryType::folder;
}

bool is_file(const fs::path& path, std::error_code& error)
{
    return target_type(path, error) == EntryType::file;
}

bool is_file(const fs::path& path)
{
    return target_type_or_throw(path) == EntryType::file;
}

bool entry_exists(const fs::path& path, std::error_code& error)
{
    // Uses entry_type, so a dangling link counts as present.
    return entry_type(path, error) != EntryType::missing;
}

} // namespace morvane
