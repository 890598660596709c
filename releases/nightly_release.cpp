/*
 * Turns the release service's JSON for the latest nightly release into a NightlyRelease that keeps
 * only the assets listed in NIGHTLY_PACKAGE_ASSETS. fetch_latest_release gets the document through
 * github_request and passes it to nightly_release_from_json. That function checks the shape of the
 * document and hands each kept asset to asset_info_from_json. A wrong shape throws
 * std::runtime_error, while absent fields simply become null.
 */
#include "releases/nightly_release.h"

#include <algorithm>
#include <stdexcept>

#include "releases/http_client.h"
#include "releases/json_members.h"

namespace morvane {

// The fields are copied without type checks, so an asset holding only "name" gets a null size,
// updated_at, digest and download_url.
AssetInfo asset_info_from_json(const Json& asset)
{
    return AssetInfo{
        member_or_null(asset, "name"),
        member_or_null(asset, "size"),
        member_or_null(asset, "updated_at"),
        member_or_null(asset, "digest"),
        member_or_null(asset, "browser_download_url"),
    };
}

NightlyRelease nightly_release_from_json(const Json& document)
{
    if (!document.is_object()) {
        throw std::runtime_error("The latest nightly release sent by the release service is not a JSON object.");
    }
    NightlyRelease release{
        member_or_null(document, "name"),
        member_or_null(document, "tag_name"),
        member_or_null(document, "published_at"),
        member_or_null(document, "html_url"),
        {},
    };
    // A missing "assets" counts as an empty list, and the release is then returned with no assets.
    // An "assets" member that is present but null fails the check below.
    const Json assets = document.contains("assets") ? document["assets"] : Json::array();
    if (!assets.is_array()) {
        throw std::runtime_error("The \"assets\" member of the latest nightly release is not a list.");
    }
    for (const auto& asset : assets) {
        if (!asset.is_object()) {
            throw std::runtime_error("The \"assets\" list of the latest nightly release holds an entry that is "
                                     "not a JSON object.");
        }
        const std::string name = text_member_or_empty(asset, "name");
        // Names are matched exactly, letter case included; a later asset of the same name replaces an earlier one.
        if (std::find(NIGHTLY_PACKAGE_ASSETS.begin(), NIGHTLY_PACKAGE_ASSETS.end(), name) !=
            NIGHTLY_PACKAGE_ASSETS.end()) {
            release.assets[name] = asset_info_from_json(asset);
        }
    }
    return release;
}

NightlyRelease fetch_latest_release(const std::string& url)
{
    // HttpStatusError and std::runtime_error from github_request pass through unchanged.
    return nightly_release_from_json(github_request(url));
}

} // namespace morvane
