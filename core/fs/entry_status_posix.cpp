#include "core/fs/entry_status.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

EntryType type_of(const fs::file_status& status)
{
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
        return EntryType::missing;
    case fs::file_type::regular:
        return EntryType::file;
    case fs::file_type::directory:
        return EntryType::folder;
    case fs::file_type::symlink:
        return EntryType::link;
    default:
        return EntryType::other;
    }
}

// The standard queries report a missing entry as an error too; here it is an answer.
EntryType answer(const fs::file_status& status, std::error_code& error)
{
    if (status.type() == fs::file_type::not_found) {
        error.clear();
    }
    return type_of(status);
}

} // namespace

EntryType entry_type(const fs::path& path, std::error_code& error)
{
    return answer(fs::symlink_status(path, error), error);
}

EntryType target_type(const fs::path& path, std::error_code& error)
{
    return answer(fs::status(path, error), error);
}

std::uintmax_t file_size_of(const fs::path& path, std::error_code& error)
{
    return fs::file_size(path, error);
}

bool same_file(const fs::path& left, const fs::path& right, std::error_code& error)
{
    std::error_code ignored;
    if (!fs::exists(left, ignored) || !fs::exists(right, ignored)) {
        error.clear();
        return false;
    }
    return fs::equivalent(left, right, error);
}

} // namespace morvane
