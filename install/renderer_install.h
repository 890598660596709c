// Installing the RE9 renderer plug-in over the VR mod's dinput8.dll, with its own restore point.
#pragma once

#include <filesystem>

#include "core/json/json_document.h"
#include "releases/fennick_release.h"
#include "releases/http_client.h"

namespace morvane {

// Whether the folder exists and directly holds a regular file "FNAFWPlugin.dll". False for an empty path.
bool is_fennick_renderer_installed(const std::filesystem::path& game_root);

// Downloads and unpacks the release's asset, backs up the game root's "dinput8.dll" (and an existing
// "FNAFWPlugin.dll") under Backup/Morvane-Updater/RE9-Fennick, installs the package's two files into the
// game root and returns the manifest it wrote, which also records the SHA-256 of both installed files. `progress`
// receives the download progress. Throws UserError with one of the install's sentences, HttpStatusError, or the archive
// and file-system errors. A failure leaves the game folder and the previous renderer restore point as they were.
Json backup_and_install_fennick(const FennickRelease& release_data, const std::filesystem::path& game_root,
                                const DownloadProgress& progress = {});

} // namespace morvane
