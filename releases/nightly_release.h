// The release records the updater reads from the release service, and the latest nightly release.
#pragma once

#include <map>
#include <string>

#include "core/catalogue.h"
#include "core/json/json_document.h"

namespace morvane {

// One release asset. Each field is copied unchanged from the service's asset object, null when absent.
struct AssetInfo {
    Json name;
    Json size;
    Json updated_at;
    Json digest;
    Json download_url; // from "browser_download_url"
};

// The parts of the nightly repository's latest release that the updater uses.
struct NightlyRelease {
    Json release_name; // from "name"
    Json tag_name;
    Json published_at;
    Json html_url;
    std::map<std::string, AssetInfo> assets; // only the assets of NIGHTLY_PACKAGE_ASSETS
};

AssetInfo asset_info_from_json(const Json& asset);

// Reads the latest nightly release from the service's document. Throws std::runtime_error when the
// document does not have the release's shape.
NightlyRelease nightly_release_from_json(const Json& document);

// Fetches and reads the latest nightly release. `url` exists so tests can point at a local server.
NightlyRelease fetch_latest_release(const std::string& url = std::string(API_URL));

} // namespace morvane
