/*
 * Takes an exclusive lock file in the working folder so that only one updater uses it at a time.
 * It also builds the two sentences shown when the lock is held elsewhere or could not be made.
 */
#include "commands/working_folder_claim.h"

#include "core/paths.h"

namespace morvane {

WorkingFolderClaim claim_working_folder(const std::filesystem::path& folder)
{
    WorkingFolderClaim claim;
    try {
        // An empty result means another process holds the lock. A thrown exception means the lock
        // file could not be created at all.
        if (auto lock = FileLock::try_lock(folder / path_from_utf8(WORKING_FOLDER_LOCK_FILE))) {
            claim.lock.emplace(std::move(*lock));
        } else {
            claim.already_running = true;
        }
    } catch (const std::exception& error) {
        // With neither `lock` nor `already_running` set, only `failure` tells the caller that it
        // is running unlocked.
        claim.failure = error.what();
    }
    return claim;
}

std::string running_without_lock_sentence(const WorkingFolderClaim& claim)
{
    return "Running without the working folder's lock: " + claim.failure;
}

std::string already_running_sentence(const std::filesystem::path& folder)
{
    return "Morvane Nightly Updater is already running from this folder: " + path_to_utf8(folder) +
           ". It keeps the state file there until it ends; close it, or wait for it to finish, and try again.";
}

} // namespace morvane
