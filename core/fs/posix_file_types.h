// The standard library's file types as the file code names them (POSIX systems).
#pragma once

#include <filesystem>

#include "core/fs/entry_status.h"

namespace morvane {

inline EntryType entry_type_of(const std::filesystem::file_status& status)
{
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return EntryType::missing;
    case std::filesystem::file_type::regular:
        return EntryType::file;
    case std::filesystem::file_type::directory:
        return EntryType::folder;
    case std::filesystem::file_type::symlink:
        return EntryType::link;
    default:
        return EntryType::other;
    }
}

} // namespace morvane
