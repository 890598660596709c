// Installing the nightly package into a game folder, with a restore point for the files it replaces.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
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
// When the folder keeps the package of this release from an earlier download (kept_package.h), it is
// installed from there without a download; a kept package of another release is deleted. The kept
// package is deleted once the install is over, whether it worked or not.
// With `finish_by`, both assets are downloaded before anything is unpacked, and the install goes on
// only when its estimate (install_time.h) ends by then; otherwise the downloaded package is kept and
// PackageKept thrown, nothing else changed.
// Throws UserError with one of the install's sentences, HttpStatusError, or the archive and file-system
// errors. A failure, or the end of the process at any instant, leaves the game folder and the previous
// restore point as they were (after recovery), unless the install had already completed.
Json backup_and_install(std::string_view game_key, const NightlyRelease& release_data,
                        const std::filesystem::path& game_root, const DownloadProgress& progress = {},
                        std::optional<std::chrono::steady_clock::time_point> finish_by = std::nullopt);

} // namespace morvane
