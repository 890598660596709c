// The file operations whose details differ between Windows and POSIX systems.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane {

// Copies the file `source` over `target`, replacing a file there. Windows takes the system's own copy,
// which also carries the read-only attribute over: MinGW's std::filesystem::copy_file refuses to replace
// any existing file. Throws std::filesystem::filesystem_error.
void copy_file_replacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies the file `source` to the free name `target`. False, with an error, when a file is there already
// or the copy fails.
bool copy_file_to_free_name(const std::filesystem::path& source, const std::filesystem::path& target,
                            std::error_code& error);

// Renames the file or folder `from` to the free name `to`. On Windows a rename that another program
// blocks for a moment (a virus scanner or the search indexer holding a file open) is tried again for
// about two seconds before it fails.
void rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
void rename_path(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// Gives `target` the last-modification and last-access times and the permission bits of `source` (on
// Windows its read-only attribute).
// Throws std::filesystem::filesystem_error.
void copy_file_metadata(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes a file or an empty folder. On Windows a read-only file is made writable first: backup copies
// keep the read-only attribute of the game files they were taken from, and must still be removable.
bool remove_entry(const std::filesystem::path& path, std::error_code& error);

// Gives the file `existing` the second name `new_link` (a hard link, not following a link at `existing`).
// False when that cannot be done, for example on a file system without hard links or across devices;
// the caller then copies.
bool try_hard_link(const std::filesystem::path& existing, const std::filesystem::path& new_link);

// Renames the file `from` to `to`, replacing a file there in one step: `to` names either its old or its
// new content at every instant. On Windows the rename reaches the disk before the call returns, and a
// read-only `to` is replaced too, its old file (still named by any other hard link) staying read-only.
// Throws std::filesystem::filesystem_error.
void rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Asks the system to start writing the file's content to the disk now, without waiting for it, so that
// a later sync_file_system finds little left to write. Failures are ignored: it is only a head start.
void start_writeback(const std::filesystem::path& file);

// Makes every change made so far on the file system that holds the folder `folder` durable: file
// contents and folder entries alike. Throws std::filesystem::filesystem_error.
void sync_file_system(const std::filesystem::path& folder);

} // namespace morvane
