/*
 * Decides whether this user's Steam client is running by reading the steam.pid files that the
 * native, Snap and Flatpak clients write below the home folder, in that order. The native and Snap
 * numbers are tested directly with kill. The Flatpak number belongs to the sandbox's process
 * namespace, so the /proc entries are scanned for a process of this user whose innermost NSpid
 * number matches it and whose root holds the client's .flatpak-info.
 */
#include "steam/steam_running.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/fs/file_read.h"
#include "core/fs/folders.h"
#include "core/paths.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FLATPAK_APP_ID = "com.valvesoftware.Steam";

// The process number a steam.pid file holds, or none.
std::optional<long long> pid_in(const fs::path& file)
{
    const std::optional<std::string> text = read_regular_file(file);
    if (!text) {
        return std::nullopt;
    }
    std::istringstream in(*text);
    long long pid = 0;
    std::string rest;
    // The file must hold one positive number that fits in 31 bits, followed only by white space:
    // "1234\n" gives 1234, while "12 34" and "0" give none.
    if (!(in >> pid) || pid <= 0 || pid > 0x7FFFFFFF || (in >> rest)) {
        return std::nullopt;
    }
    return pid;
}

// A process of another user cannot be this user's client: kill refuses it with EPERM.
bool is_live_own_process(long long pid)
{
    // Signal 0 sends nothing; the call succeeds only when the process exists and this user may
    // signal it.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// The numbers after "NSpid:" in a /proc/<pid>/status, outermost namespace first, and whether its real
// user is this process's.
struct ProcessStatus {
    bool own = false;
    std::vector<long long> namespace_pids;
};

ProcessStatus process_status(const fs::path& status_file)
{
    ProcessStatus status;
    const std::optional<std::string> text = read_regular_file(status_file);
    if (!text) {
        return status;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "Uid:") {
            long long uid = -1;
            // The first number on the Uid line is the real user id.
            status.own = (fields >> uid) && uid == static_cast<long long>(::getuid());
        } else if (name == "NSpid:") {
            // Example: "NSpid:\t51234\t2" gives {51234, 2}, meaning the process is 51234 here and
            // 2 inside the innermost namespace.
            for (long long pid = 0; fields >> pid;) {
                status.namespace_pids.push_back(pid);
            }
        }
    }
    return status;
}

bool is_flatpak_client_root(const fs::path& root)
{
    const std::optional<std::string> info = read_regular_file(root / ".flatpak-info");
    // The whole line, with its newline, must match, so a longer app id that starts with the same
    // text does not count.
    return info && info->find("name=" + std::string(FLATPAK_APP_ID) + "\n") != std::string::npos;
}

// The number seen from here of the process that is `pid` inside the Flatpak client's sandbox.
std::optional<long long> flatpak_client_process(long long pid, const fs::path& processes)
{
    std::error_code error;
    for (const FolderEntry& entry : list_folder(processes, error)) {
        const std::string name = path_to_utf8(entry.name);
        // Only the all-digit entries of the process folder are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const ProcessStatus status = process_status(processes / entry.name / "status");
        // Two or more numbers mean the process sits in a namespace below ours; the last is its
        // number inside the sandbox and the first is the one seen from here.
        if (status.own && status.namespace_pids.size() >= 2 && status.namespace_pids.back() == pid &&
            is_flatpak_client_root(processes / entry.name / "root")) {
            return status.namespace_pids.front();
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<RunningSteam> find_running_steam(const std::optional<fs::path>& home, const fs::path& processes)
{
    if (!home) {
        return std::nullopt;
    }
    for (const fs::path& file :
         {*home / ".steam" / "steam.pid", *home / "snap" / "steam" / "common" / ".steam" / "steam.pid"}) {
        if (const auto pid = pid_in(file); pid && is_live_own_process(*pid)) {
            return RunningSteam{*pid, path_to_utf8(file)};
        }
    }
    const fs::path flatpak_file = *home / ".var" / "app" / std::string(FLATPAK_APP_ID) / ".steam" / "steam.pid";
    if (const auto pid = pid_in(flatpak_file)) {
        // Inside the client's own sandbox the number is this namespace's.
        const bool running = is_flatpak_client_root("/") ? is_live_own_process(*pid)
                                                         : flatpak_client_process(*pid, processes).has_value();
        if (running) {
            return RunningSteam{*pid, path_to_utf8(flatpak_file)};
        }
    }
    return std::nullopt;
}

std::optional<RunningSteam> find_running_steam()
{
    const char* home = std::getenv("HOME");
    // An unset or relative $HOME means there is no home folder, so no client is found.
    if (home == nullptr || !fs::path(home).is_absolute()) {
        return find_running_steam(std::nullopt, "/proc");
    }
    return find_running_steam(fs::path(home), "/proc");
}

} // namespace morvane
