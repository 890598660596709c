/*
 * Picks the plug-in's release out of a release service's JSON list. normalize_fennick_asset_name
 * reduces a name to lower-case ASCII letters and digits. is_probable_fennick_asset requires a name
 * ending in zip, with every entry of FENNICK_MATCH_TERMS found in the asset, tag or release name.
 * fennick_release_from_json walks releases and their assets in order and returns the first match.
 * fetch_latest_fennick_release feeds it the document github_request returns.
 */
#include "releases/fennick_release.h"

#include <stdexcept>

#include "core/errors.h"
#include "releases/http_client.h"
#include "releases/json_members.h"

namespace morvane {

namespace {

// The two characters whose lower-case form holds an ASCII letter: KELVIN SIGN becomes "k", and
// LATIN CAPITAL LETTER I WITH DOT ABOVE becomes "i" followed by a combining dot, which is dropped.
constexpr std::string_view KELVIN_SIGN = "\xE2\x84\xAA";
constexpr std::string_view CAPITAL_I_WITH_DOT = "\xC4\xB0";

} // namespace

std::string normalize_fennick_asset_name(std::string_view name)
{
    std::string normalized;
    normalized.reserve(name.size());
    // Works byte by byte. Multi-byte characters other than the two above are dropped, as are
    // spaces and punctuation.
    for (std::size_t pos = 0; pos < name.size(); ++pos) {
        const std::string_view rest = name.substr(pos);
        if (rest.starts_with(KELVIN_SIGN)) {
            normalized.push_back('k');
            // The loop's own ++pos then steps past the last byte of the sequence.
            pos += KELVIN_SIGN.size() - 1;
        } else if (rest.starts_with(CAPITAL_I_WITH_DOT)) {
            normalized.push_back('i');
            pos += CAPITAL_I_WITH_DOT.size() - 1;
        } else if (const char c = name[pos]; c >= 'A' && c <= 'Z') {
            normalized.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            normalized.push_back(c);
        }
    }
    return normalized;
}

bool is_probable_fennick_asset(std::string_view asset_name, std::string_view tag_name, std::string_view release_name)
{
    const std::string asset = normalize_fennick_asset_name(asset_name);
    // The check runs on the normalized name, so the dot is not needed. "x.ZIP" normalizes to
    // "xzip" and passes, and so would "xzip".
    if (!asset.ends_with("zip")) {
        return false;
    }
    // Each text is searched on its own, so no term is ever found across the boundary of two texts.
    const std::string texts[] = {asset, normalize_fennick_asset_name(tag_name),
                                 normalize_fennick_asset_name(release_name)};
    for (const auto term : FENNICK_MATCH_TERMS) {
        bool found = false;
        for (const auto& text : texts) {
            // A term may appear in any one of the three texts, but every term must be found
            // somewhere.
            found = found || text.find(term) != std::string::npos;
        }
        // One missing term rejects the asset.
        if (!found) {
            return false;
        }
    }
    return true;
}

FennickRelease fennick_release_from_json(const Json& releases)
{
    // A list of the wrong shape throws at once instead of being skipped.
    if (!releases.is_array()) {
        throw std::runtime_error("The release list sent by the release service is not a JSON array.");
    }
    // Releases are taken in the order listed, pre-releases included; the first one with a match wins.
    for (const auto& release : releases) {
        if (!release.is_object()) {
            throw std::runtime_error("The release list holds an entry that is not a JSON object.");
        }
        const Json assets = member_or_null(release, "assets");
        // A missing "assets" member is allowed. Only one that is present and not a list is an
        // error.
        if (!assets.is_null() && !assets.is_array()) {
            throw std::runtime_error("The \"assets\" member of a listed release is not a list.");
        }
        // Read once per release and matched against each of its assets.
        const std::string tag_name = text_member_or_empty(release, "tag_name");
        const std::string release_name = text_member_or_empty(release, "name");
        for (const auto& asset : assets) {
            if (!asset.is_object()) {
                throw std::runtime_error("The \"assets\" list of a listed release holds an entry that is not a "
                                         "JSON object.");
            }
            if (!is_probable_fennick_asset(text_member_or_empty(asset, "name"), tag_name, release_name)) {
                continue;
            }
            const std::string html_url = text_member_or_empty(release, "html_url");
            const Json prerelease = member_or_null(release, "prerelease");
            // The Json members keep whatever the release holds, null included. Only html_url falls
            // back, and prerelease counts only when it is a boolean true.
            return FennickRelease{
                member_or_null(release, "name"),
                member_or_null(release, "tag_name"),
                member_or_null(release, "published_at"),
                html_url.empty() ? std::string(FENNICK_RELEASE_PAGE_FALLBACK) : html_url,
                prerelease.is_boolean() && prerelease.get<bool>(),
                asset_info_from_json(asset),
            };
        }
    }
    // Reached for an empty list or when no release has a matching asset.
    throw UserError("Could not find a matching RE9 AFW zip asset on Fennick's releases page.");
}

FennickRelease fetch_latest_fennick_release(const std::string& url)
{
    return fennick_release_from_json(github_request(url));
}

} // namespace morvane
