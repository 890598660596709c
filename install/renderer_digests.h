// The SHA-256 of each file the renderer install put into the game root, kept in its manifest, so a
// restore can tell when a file it would put its backup over has since been replaced by something else
// (the nightly package of RE9 writes dinput8.dll too, under its own independent restore point).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json/json_document.h"

namespace morvane {

// The manifest member holding the digests: file name -> lower-case hexadecimal SHA-256. Manifests
// written before it existed lack it, and nothing is compared for them.
inline constexpr const char* INSTALLED_SHA256_MEMBER = "installed_sha256";

// One file the install puts into the game root: its name there and the file whose bytes it gets.
struct InstalledFile {
    std::filesystem::path target;
    std::filesystem::path source;
};

// The digests of the files the install puts into the game root, by target name, in the order given,
// computed from the bytes being installed. Throws when a source cannot be read.
Json installed_file_digests(const std::vector<InstalledFile>& files);

// The files the renderer restore would put back (those its backup folder holds) that are still in the
// game root but no longer have the digest the install recorded, in the order the install recorded
// them. Empty when there is no readable manifest, no recorded digests, or nothing has changed; a file
// that cannot be read counts as changed.
std::vector<std::string> fennick_files_changed_since_install(const std::filesystem::path& game_root);

} // namespace morvane
