// One updater at a time per working folder: the state file and the event log there belong to a single
// program, the window or a command that changes them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/fs/file_lock.h"

namespace morvane {

// The lock file, held for the program's whole run, beside the state file in the working folder.
inline constexpr std::string_view WORKING_FOLDER_LOCK_FILE = "morvane_updater.lock";

struct WorkingFolderClaim {
    std::optional<FileLock> lock; // held until the program ends
    bool already_running = false; // another updater holds the folder
    std::string failure;          // why the lock file could not be created, when it could not
};

// Takes the working folder's lock. When the lock file cannot be created at all, the program may run
// without it (neither `lock` nor `already_running`, and `failure` says why).
WorkingFolderClaim claim_working_folder(const std::filesystem::path& folder);

// "Running without the working folder's lock: {failure}", for a program that goes on without it.
std::string running_without_lock_sentence(const WorkingFolderClaim& claim);

// What a command that would change the state says when another updater holds the folder.
std::string already_running_sentence(const std::filesystem::path& folder);

} // namespace morvane
