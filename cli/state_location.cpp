/*
 * Picks the per-user state folder from the environment and the running program's path, and makes a
 * chosen state folder the working folder. On Windows the folder comes from LOCALAPPDATA; elsewhere
 * a program inside a Flatpak app folder under HOME takes that app's state folder first, then
 * XDG_STATE_HOME, then HOME. enter_state_folder creates the folder, carries a state file and event
 * log over from the home folder when the new folder has none, and only then changes the working
 * folder, so later relative paths land there.
 */
#include "cli/state_location.h"

#include <cstdlib>
#include <iterator>
#include <system_error>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/fs/process_folders.h"
#include "core/fs/program_path.h"
#include "core/paths.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as absent, so the next candidate is tried.
    if (value == nullptr || *value == '\0' || !fs::path(value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(value);
}

// Moves one file, by rename where it can and by copy and removal across file systems. A file already
// at the destination is never replaced.
bool move_file(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (entry_exists(to, error) || entry_type(from, error) != EntryType::file) {
        return false;
    }
    rename_path(from, to, error);
    if (!error) {
        return true;
    }
    // A failed rename, such as across file systems, falls back to copying; the error is cleared
    // first so it does not count against the copy.
    error.clear();
    if (!copy_file_to_free_name(from, to, error) || error) {
        // After a failed copy whatever was written at the destination is removed, and the source
        // is left in place.
        remove_entry(to, error);
        return false;
    }
    // The move counts as done whatever the removal of the source gives.
    remove_entry(from, error);
    return true;
}

#ifndef _WIN32
// The Flatpak app folder ($HOME/.var/app/<app id>) that `program_file` lies in, as the home folder is
// written or with its links resolved (as the program's own path comes).
std::optional<fs::path> flatpak_app_folder(const fs::path& home, const fs::path& program_file)
{
    std::error_code error;
    // The home path is tried both as written and with links resolved, since the program path may
    // come either way; an empty form is skipped by the check below.
    for (const fs::path& home_form : {home, resolved_path(home, error)}) {
        const fs::path apps = (home_form / ".var" / "app").lexically_normal();
        const fs::path below = program_file.lexically_normal().lexically_relative(apps);
        // The program must lie at least one folder below .var/app, so the first part of the
        // relative path is the app id: /home/u/.var/app/x.y/bin/prog gives /home/u/.var/app/x.y.
        if (!home_form.empty() && is_within(apps, program_file) && std::distance(below.begin(), below.end()) > 1) {
            return apps / *below.begin();
        }
    }
    return std::nullopt;
}
#endif

} // namespace

std::optional<fs::path> user_state_folder()
{
    std::error_code error;
    return user_state_folder(running_program_path(error)); // empty when the system does not say
}

std::optional<fs::path> user_state_folder([[maybe_unused]] const fs::path& program_file)
{
#ifdef _WIN32
    if (const auto local = absolute_variable("LOCALAPPDATA")) {
        return *local / "Morvane Nightly Updater";
    }
    return std::nullopt;
#else
    if (const auto home = absolute_variable("HOME")) {
        // The Flatpak folder is checked before XDG_STATE_HOME, so a program in an app folder keeps
        // the sandbox's state even when that variable is set.
        if (const auto app_folder = flatpak_app_folder(*home, program_file)) {
            return *app_folder / ".local" / "state" / "morvane-nightly-updater";
        }
    }
    if (const auto state_home = absolute_variable("XDG_STATE_HOME")) {
        return *state_home / "morvane-nightly-updater";
    }
    if (const auto home = absolute_variable("HOME")) {
        return *home / ".local" / "state" / "morvane-nightly-updater";
    }
    return std::nullopt;
#endif
}

std::optional<std::string> enter_state_folder(const fs::path& folder, const std::optional<fs::path>& home)
{
    std::error_code error;
    safe_makedirs(folder, error);
    // Creation counts only when the path is then a folder, so an existing file of that name is
    // refused.
    if (error || !is_folder(folder, error)) {
        throw UserError("The state folder " + path_to_utf8(folder) + " could not be created (" + error.message() +
                        ").");
    }
    std::optional<std::string> moved;
    const fs::path state_file = folder / STATE_FILE;
    // Moving happens only into a folder with no state file yet and from a home that is not the
    // folder itself, so existing state is not overwritten and a folder is not moved onto itself.
    if (home && !entry_exists(state_file, error) && normalize_path(*home) != normalize_path(folder)) {
        if (move_file(*home / STATE_FILE, state_file)) {
            // The event log follows only when the state file moved; its own result is not checked,
            // so a log that cannot move stays in the home folder.
            move_file(*home / EVENT_LOG_FILE, folder / EVENT_LOG_FILE);
            moved =
                "Moved the state file and event log from " + path_to_utf8(*home) + " to " + path_to_utf8(folder) + ".";
        }
    }
    // The working folder changes last, after creation and the move, and a failure here is thrown
    // as a UserError like a failed creation.
    enter_working_folder(folder, error);
    if (error) {
        throw UserError("The state folder " + path_to_utf8(folder) + " could not be used (" + error.message() + ").");
    }
    return moved;
}

} // namespace morvane
