#include "core/fs/entry_status.h"

#include "core/fs/posix_file_types.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The standard queries report a missing entry as an error too; here it is an answer.
EntryType answer(const fs::file_status& status, std::error_code& error)
{
    if (status.type() == fs::file_type::not_found) {
        error.clear();
    }
    return entry_type_of(status);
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
    // The standard call reports a missing path as an error; here it is an answer.
    const bool same = fs::equivalent(left, right, error);
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
    }
    return same;
}

fs::path resolved_path(const fs::path& path, std::error_code& error)
{
    auto resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

} // namespace morvane
