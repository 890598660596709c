/*
 * Downloads a release asset, then checks its SHA-256 against the release's published digest when
 * that digest has the expected form. A malformed digest, or a digest of another kind, skips the
 * check and does not fail.
 */
#include "install/download/asset_download.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/errors.h"
#include "core/text.h"
#include "releases/sha256.h"

namespace morvane {

namespace {

constexpr std::string_view SHA256_PREFIX = "sha256:";
constexpr std::size_t SHA256_HEX_DIGITS = 64;

// The lower-case hexadecimal SHA-256 the release service published for the asset, if any.
std::optional<std::string> published_sha256(const Json& digest)
{
    const auto text = text_or_empty(digest);
    if (!text.starts_with(SHA256_PREFIX)) {
        return std::nullopt;
    }
    const auto hex = text.substr(SHA256_PREFIX.size());
    // A digest passes only as exactly 64 hexadecimal digits after the prefix; a shorter string or
    // a non-hex character yields none, and the download goes unchecked.
    const bool well_formed = hex.size() == SHA256_HEX_DIGITS &&
                             std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (!well_formed) {
        return std::nullopt;
    }
    // Lowered because the computed hash is lowered too, so letter case never decides the match.
    return ascii_lower(hex);
}

} // namespace

std::string text_or_empty(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string{};
}

void download_verified_asset(const AssetInfo& asset, std::string_view asset_name, const std::string& url,
                             const std::filesystem::path& dest_path, const DownloadProgress& progress)
{
    download_file(url, dest_path, progress);
    const auto expected = published_sha256(asset.digest);
    if (expected && ascii_lower(sha256_file_hex(dest_path)) != *expected) {
        throw UserError(std::string(asset_name) + " did not match its published SHA-256 digest.");
    }
}

} // namespace morvane
