// Signatures: small JSON objects that identify a release's files, compared only for equality.
// A package or renderer build counts as new whenever its signature differs from the stored one.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/json_document.h"
#include "releases/fennick_release.h"
#include "releases/nightly_release.h"

namespace morvane {

// Structural equality: both absent, or both objects with the same member names and equal values
// (objects recursively, member order ignored; texts exactly; numbers by value, so 5 equals 5.0;
// null only to null). A value that is not an object equals no signature.
bool signatures_equal(const std::optional<Json>& left, const std::optional<Json>& right);

// {"size", "updated_at", "digest"} of the named asset, or none when the release lacks it.
std::optional<Json> get_release_signature_for_asset(const NightlyRelease& release_data, std::string_view asset_name);

// {"release_tag", "release_name", "assets": {"Morvane.zip": ..., "VR.zip": ...}}, or none unless both
// package assets are present.
std::optional<Json> get_release_signature_for_package(const NightlyRelease& release_data);

// {"tag_name", "asset_name", "size", "updated_at", "digest"}; a release without an asset gives nulls.
Json get_fennick_release_signature(const FennickRelease& release_data);

// Every operation below normalises the state first and changes it in place; none saves it.

// The game's entry of "installed_assets" when it is an object.
std::optional<Json> get_installed_asset_signature(std::string_view game_key, Json& state);
// Stores the release's package signature for the game; changes nothing when the package is incomplete.
void set_installed_asset_signature(std::string_view game_key, const NightlyRelease& release_data, Json& state);
void clear_installed_asset_signature(std::string_view game_key, Json& state);

// Stores the asset's signature under "assets"; changes nothing at all when the release lacks the asset.
void record_latest_seen_asset_signature(std::string_view asset_name, const NightlyRelease& release_data, Json& state);
// The above for each package asset, so a present asset is recorded even when the other is missing.
void record_latest_seen_package_signature(const NightlyRelease& release_data, Json& state);
// The same effect, under the name the install command uses.
void update_saved_package_signature(const NightlyRelease& release_data, Json& state);
// Replaces "fennick_asset" with the renderer signature of the release.
void update_saved_fennick_signature(const FennickRelease& release_data, Json& state);

// False for an incomplete package; otherwise true unless the game's installed signature is equal.
bool is_asset_new_or_changed(std::string_view game_key, const NightlyRelease& release_data, Json& state);
// True unless the stored "fennick_asset" equals the release's renderer signature.
bool is_fennick_new_or_changed(const FennickRelease& release_data, Json& state);

} // namespace morvane
