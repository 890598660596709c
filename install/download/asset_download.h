// Fetching one release asset into the scratch folder and checking it against its published digest.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "releases/http_client.h"
#include "releases/nightly_release.h"

namespace morvane {

// The text of a release field, or "" when it is absent or not a text.
std::string text_or_empty(const Json& value);

// Downloads `url` to `dest_path`. When the asset's `digest` is "sha256:" followed by 64 hexadecimal
// digits, the file must have that SHA-256, or UserError "{asset_name} did not match its published
// SHA-256 digest." is thrown; another digest, or none, is not checked.
void download_verified_asset(const AssetInfo& asset, std::string_view asset_name, const std::string& url,
                             const std::filesystem::path& dest_path, const DownloadProgress& progress);

} // namespace morvane
