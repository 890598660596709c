// Installing the nightly package into a game folder, with a restore point for the files it replaces.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/json/json_document.h"
#include "releases/http_client.h"
#include "releases/nightly_release.h"

namespace morvane {

// Downloads and unpacks "Morvane.zip" and "VR.zip", places the VR runtime DLL pair, backs up every game
// file it replaces or removes under Backup/Morvane-Updater/{game_key}, copies the package in and
// returns the manifest it wrote beside "latest". `progress` receives the download progress.
// Holds the game folder's lock for the whole call and first recovers what an interrupted run left.
// When the folder's restore point records this release (tag and download addresses) as installed and is
// still available, and the game folder holds the downloaded package byte for byte, changes nothing in
// the game folder and throws AlreadyInstalled saying so.
// Throws UserError with one of the install's sentences, HttpStatusError, or the archive and file-system
// errors. A failure, or the end of the process at any instant, leaves the game folder and the previous
// restore point as they were (after recovery), unless the install had already completed.
Json backup_and_install(std::string_view game_key, const NightlyRelease& release_data,
                        const std::filesystem::path& game_root, const DownloadProgress& progress = {});

} // namespace morvane
