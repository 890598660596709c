#include "cli/state_location.h"

#include <cstdlib>
#include <system_error>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/paths.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_variable(const char* name)
{
    const char* value = std::getenv(name);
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
    if (fs::exists(fs::symlink_status(to, error)) || !fs::is_regular_file(fs::symlink_status(from, error))) {
        return false;
    }
    fs::rename(from, to, error);
    if (!error) {
        return true;
    }
    error.clear();
    if (!fs::copy_file(from, to, fs::copy_options::none, error) || error) {
        fs::remove(to, error);
        return false;
    }
    fs::remove(from, error);
    return true;
}

} // namespace

std::optional<fs::path> user_state_folder()
{
#ifdef _WIN32
    if (const auto local = absolute_variable("LOCALAPPDATA")) {
        return *local / "Morvane Nightly Updater";
    }
    return std::nullopt;
#else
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
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        throw UserError("The state folder " + path_to_utf8(folder) + " could not be created (" + error.message() +
                        ").");
    }
    std::optional<std::string> moved;
    const fs::path state_file = folder / STATE_FILE;
    if (home && !fs::exists(fs::symlink_status(state_file, error)) && normalize_path(*home) != normalize_path(folder)) {
        if (move_file(*home / STATE_FILE, state_file)) {
            move_file(*home / EVENT_LOG_FILE, folder / EVENT_LOG_FILE);
            moved =
                "Moved the state file and event log from " + path_to_utf8(*home) + " to " + path_to_utf8(folder) + ".";
        }
    }
    fs::current_path(folder, error);
    if (error) {
        throw UserError("The state folder " + path_to_utf8(folder) + " could not be used (" + error.message() + ").");
    }
    return moved;
}

} // namespace morvane
