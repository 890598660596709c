// The launcher's run of the updater: a child process that may hand the game back on a pipe, and the
// stop signals passed on to it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvane {

struct UpdaterRun {
    int start_error = 0;   // the errno of a program that could not be started at all, else 0
    int wait_status = 0;   // as waitpid reports it, once it ran
    std::string hand_back; // what it wrote on the channel; empty when that was over the limit
};

// From now on SIGINT, SIGTERM and SIGHUP are passed on to the updater while it runs, and remembered.
void forward_stop_signals();

// Runs `program` with `arguments` (those after the program's name) and the launcher's environment as
// updater_environment() changes it, waits for it to end and collects what it handed back.
UpdaterRun run_updater(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& launcher_path);

// Whether one of the stop signals has come. From then on they end the launcher as they normally would,
// so that one arriving on the way to the game still stops it.
bool stop_signal_received();

} // namespace morvane
