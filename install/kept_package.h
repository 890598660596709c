// A downloaded nightly package kept in the game folder between installs: when a launch has no time left
// to install what it downloaded, the checked archives wait in the key's "kept" folder (see BackupStore)
// for the next install of the same release, which then downloads nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "install/transaction/backup_store.h"
#include "releases/nightly_release.h"

namespace morvane {

// Where the store keeps the asset's archive.
std::filesystem::path kept_archive(const BackupStore& store, std::string_view asset_name);

// The release whose package the store keeps, when its record reads back and every archive is there at
// the size the release gives; none otherwise. Never throws.
std::optional<NightlyRelease> kept_package_release(const BackupStore& store);

// Whether the store keeps the package of `release`: the kept release has the same package signature.
bool keeps_package_of(const BackupStore& store, const NightlyRelease& release);

// Moves the downloaded and checked archives (one per package asset, named as the asset, in
// `downloads`, on the game folder's file system) into the kept folder, makes them durable, and only
// then writes the record of `release`: a process ended at any instant leaves either no record (the
// archives are leftovers that recovery removes) or a complete package. Replaces a package kept before.
// Throws std::filesystem::filesystem_error.
void keep_package(const BackupStore& store, const NightlyRelease& release, const std::filesystem::path& downloads);

// Removes the kept package, its record first. Failures are ignored: what stays without its record is
// removed by recovery.
void discard_kept_package(const BackupStore& store);

} // namespace morvane
