// What a path names on the disk, asked in a way that works on every platform and, on Windows, at any
// path length (the standard library's queries there stop at 260 characters).
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace morvane {

enum class EntryType { missing, file, folder, link, other };

// What is at `path` itself: a symbolic link (on Windows also a junction) is a link, not followed.
// A missing entry is no error.
EntryType entry_type(const std::filesystem::path& path, std::error_code& error);

// What `path` leads to, links followed: a link to a folder is a folder, a dangling link missing.
EntryType target_type(const std::filesystem::path& path, std::error_code& error);

// Whether `path` leads to a folder, or to a regular file (links followed). The forms without an error
// code throw std::filesystem::filesystem_error when the disk cannot answer.
bool is_folder(const std::filesystem::path& path, std::error_code& error);
bool is_folder(const std::filesystem::path& path);
bool is_file(const std::filesystem::path& path, std::error_code& error);
bool is_file(const std::filesystem::path& path);

// Whether anything, a dangling link included, is at `path`.
bool entry_exists(const std::filesystem::path& path, std::error_code& error);

// The size in bytes of the file `path` leads to.
std::uintmax_t file_size_of(const std::filesystem::path& path, std::error_code& error);

// Whether the two paths lead to the same file or folder. False without an error when either is missing.
bool same_file(const std::filesystem::path& left, const std::filesystem::path& right, std::error_code& error);

// Where `path` really lies: links (on Windows also junctions) followed and "." and ".." applied as far as
// the path exists, the rest appended as written. A missing path is no error; with an error, the path as
// given. On Windows the system names the existing part (GetFinalPathNameByHandleW), without the
// extended-length prefix, so results compare with the paths the program writes.
std::filesystem::path resolved_path(const std::filesystem::path& path, std::error_code& error);

} // namespace morvane
