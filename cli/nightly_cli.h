// The nightly commands of the command line, run in the state folder already entered. Each returns the
// process's exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "launcher/launcher_link.h"

namespace morvane {

inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_LIMITED = 3;
inline constexpr int EXIT_INTERRUPTED = 130;

struct CliContext {
    std::string api_url;
    std::optional<std::filesystem::path> folder; // --folder, absolute; otherwise the Steam scan
    std::filesystem::path starting_folder;       // the working folder the program was started in
    LauncherLink launcher;                       // the Linux launcher that started the program, if one did
    bool yes = false;
    bool json = false;
};

int run_status(const CliContext& context);
int run_check(const CliContext& context);
int run_install(const CliContext& context, const std::string& game_key);
int run_restore(const CliContext& context, const std::string& game_key);

} // namespace morvane
