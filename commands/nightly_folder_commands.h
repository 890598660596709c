// The nightly install and restore of one game folder: the checks made before asking, the question, the
// state update after the work, and the lines that report it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_document.h"
#include "releases/nightly_release.h"

namespace morvane {

// True when the folder is given and names an existing directory.
bool is_valid_folder(const std::optional<std::filesystem::path>& folder);

// "{key} root folder is not valid." unless the folder is valid.
std::optional<std::string> invalid_folder_sentence(std::string_view game_key,
                                                   const std::optional<std::filesystem::path>& folder);

// "The latest release is missing required asset(s): ..." when the release lacks a package asset.
std::optional<std::string> missing_assets_sentence(const NightlyRelease& release);

// "There is no saved restore point for {key}." when the folder has no restore point to use.
std::optional<std::string> no_restore_point_sentence(std::string_view game_key, const std::filesystem::path& folder);

// The paragraphs of the question asked before an install or a restore; the last is "Continue?".
std::vector<std::string> install_question(std::string_view game_key, const std::filesystem::path& folder);
std::vector<std::string> restore_question(std::string_view game_key, const std::filesystem::path& folder);

// After backup_and_install worked: saves the installed signature and appends the event line. Returns
// the warning when only the event line could not be written. Throws what saving the state throws.
std::optional<std::string> record_nightly_install(Json& state, std::string_view game_key, const NightlyRelease& release,
                                                  const Json& manifest);

// After backup_and_install found the release already installed in the folder (by another copy of the
// updater, keeping its state elsewhere): saves the installed signature, so the package no longer counts
// as new for the game.
void record_nightly_already_installed(Json& state, std::string_view game_key, const NightlyRelease& release);

// After restore_previous_install worked: clears the installed signature and appends the event line.
std::optional<std::string> record_nightly_restore(Json& state, std::string_view game_key, const Json& manifest);

// Whether an install's report ends with the launch option a game run through Proton needs: not for an
// install made by that launch option itself.
enum class LaunchOptionHint { Give, Leave };

// The report of a finished install: "{key}: install complete." and its details, ending, on Linux for a
// game run through Proton, with the launch option that loads the package's dinput8.dll (unless left out).
std::vector<std::string> install_report_lines(std::string_view game_key, const std::filesystem::path& folder,
                                              const Json& manifest, LaunchOptionHint hint = LaunchOptionHint::Give);
std::vector<std::string> restore_report_lines(std::string_view game_key, const Json& manifest);

// The launch option's line when the game in `folder` runs through Proton (its library holds
// steamapps/compatdata/{appid}), on Linux only.
std::optional<std::string> proton_override_line(std::string_view game_key, const std::filesystem::path& folder);

} // namespace morvane
