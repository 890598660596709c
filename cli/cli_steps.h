// Steps the command-line commands share: finding the games' folders, and installing a checked release.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/nightly_cli.h"
#include "core/json/json_document.h"
#include "releases/nightly_release.h"
#include "steam/detected_paths.h"

namespace morvane {

// Every game's folder from the Steam scan, or, with --folder, that folder for `only_game` and none for
// the others.
DetectedPaths game_folders(const CliContext& context, const std::string& only_game = {});
std::optional<std::filesystem::path> folder_of(const DetectedPaths& folders, std::string_view game_key);

enum class InstallOutcome { Installed, NothingNew, AlreadyInstalled };

// When the package of `release`, already checked and recorded, is new for the game: installs it with a
// restore point, showing the download on a terminal and stopping it on Ctrl+C or SIGTERM. Writes what it
// did to `report`, warnings to stderr. With `launch_deadline` (a launch's), the download stops at that
// moment, the install goes ahead only when it can end by then (PackageKept otherwise), and the report
// leaves out the Proton hint, the launch option being in use. Throws what the install throws
// (OperationCancelled when stopped) and what saving the state throws.
InstallOutcome install_new_package(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                                   const NightlyRelease& release, std::ostream& report,
                                   std::optional<std::chrono::steady_clock::time_point> launch_deadline = std::nullopt);

// Records the check of `release` for every game and installs its package when it is new for the game
// (install_new_package). Throws as that does, and UserError when the release lacks a package asset.
InstallOutcome install_if_new(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                              const NightlyRelease& release, std::ostream& report);

} // namespace morvane
