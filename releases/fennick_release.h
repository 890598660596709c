// The renderer plug-in's release: the first listed release carrying a matching zip asset.
#pragma once

#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "releases/nightly_release.h"

namespace morvane {

struct FennickRelease {
    Json release_name; // from "name"
    Json tag_name;
    Json published_at;
    std::string html_url; // FENNICK_RELEASE_PAGE_FALLBACK when the release names none
    bool is_prerelease = false;
    AssetInfo asset;
};

// Lower case, then only a-z and 0-9 kept.
std::string normalize_fennick_asset_name(std::string_view name);

bool is_probable_fennick_asset(std::string_view asset_name, std::string_view tag_name = {},
                               std::string_view release_name = {});

// The first release of the service's release list that carries a matching asset. Throws
// std::runtime_error when the list does not have the expected shape, and UserError "Could not find a
// matching RE9 AFW zip asset on Fennick's releases page." when no release matches.
FennickRelease fennick_release_from_json(const Json& releases);

// Throws UserError "Could not find a matching RE9 AFW zip asset on Fennick's releases page." when no
// release matches, and what github_request throws.
FennickRelease fetch_latest_fennick_release(const std::string& url = std::string(FENNICK_RELEASES_API_URL));

} // namespace morvane
