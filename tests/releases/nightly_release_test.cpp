/*
 * Tests how fetch_latest_release turns a served release document into a NightlyRelease. fetch
 * serves the given text on an AssetHost and fetches it from there. Only assets whose names match a
 * package name exactly, case included, are kept, and a later duplicate replaces an earlier one.
 * Missing members become JSON null. Documents of the wrong shape raise a plain runtime_error
 * rather than an HttpStatusError.
 */
#include "releases/nightly_release.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "tests/support/asset_host.h"

namespace morvane {
namespace {

using testing::AssetHost;

// Each call starts its own AssetHost, so no state is shared between tests.
NightlyRelease fetch(const std::string& document)
{
    AssetHost host;
    host.serve_bytes("/repos/keldrith/Morvane-nightly/releases/latest", document);
    return fetch_latest_release(host.url("/repos/keldrith/Morvane-nightly/releases/latest"));
}

TEST(FetchLatestRelease, KeepsOnlyThePackageAssetsByExactName)
{
    const NightlyRelease release = fetch(R"({
        "name": "Nightly 1024", "tag_name": "nightly-1024", "published_at": "2025-03-01T10:00:00Z",
        "html_url": "https://example.test/releases/nightly-1024", "draft": false,
        "assets": [
            {"name": "Morvane.zip", "size": 1, "updated_at": "t1", "browser_download_url": "https://d/old"},
            {"name": "vr.zip", "size": 2},
            {"name": "Morvane.zip.sha256", "size": 3},
            {"name": "VR.zip", "size": 4, "updated_at": "t4", "digest": null, "browser_download_url": "https://d/vr"},
            {"name": "Morvane.zip", "size": 5, "updated_at": "t5", "digest": "sha256:ab",
             "browser_download_url": "https://d/new", "label": "ignored"}
        ]})");

    EXPECT_EQ(release.release_name, "Nightly 1024");
    EXPECT_EQ(release.tag_name, "nightly-1024");
    EXPECT_EQ(release.published_at, "2025-03-01T10:00:00Z");
    EXPECT_EQ(release.html_url, "https://example.test/releases/nightly-1024");
    // Two assets are kept: "vr.zip" differs only in letter case, and "Morvane.zip.sha256" merely
    // starts with a package name.
    ASSERT_EQ(release.assets.size(), 2u);
    const AssetInfo& morvane = release.assets.at("Morvane.zip"); // the later duplicate wins
    EXPECT_EQ(morvane.name, "Morvane.zip");
    EXPECT_EQ(morvane.size, 5);
    EXPECT_EQ(morvane.updated_at, "t5");
    EXPECT_EQ(morvane.digest, "sha256:ab");
    EXPECT_EQ(morvane.download_url, "https://d/new");
    // An explicit null digest stays null.
    EXPECT_TRUE(release.assets.at("VR.zip").digest.is_null());
}

TEST(FetchLatestRelease, MissingMembersBecomeNull)
{
    // An asset with only a name is still kept, and every missing member reads as null.
    const NightlyRelease release = fetch(R"({"assets": [{"name": "VR.zip"}]})");

    EXPECT_TRUE(release.release_name.is_null());
    EXPECT_TRUE(release.tag_name.is_null());
    EXPECT_TRUE(release.published_at.is_null());
    EXPECT_TRUE(release.html_url.is_null());
    const AssetInfo& vr = release.assets.at("VR.zip");
    EXPECT_TRUE(vr.size.is_null());
    EXPECT_TRUE(vr.updated_at.is_null());
    EXPECT_TRUE(vr.digest.is_null());
    EXPECT_TRUE(vr.download_url.is_null());
}

TEST(FetchLatestRelease, ReleaseWithoutAssetsHasAnEmptyPackage)
{
    // A release with no "assets" member gives an empty map, not an error.
    EXPECT_TRUE(fetch(R"({"tag_name": "nightly-1"})").assets.empty());
}

class WrongReleaseShape : public ::testing::TestWithParam<std::string> {};

TEST_P(WrongReleaseShape, IsAnError)
{
    try {
        fetch(GetParam());
        FAIL() << "the document was accepted";
    } catch (const HttpStatusError&) {
        // A malformed document must not be reported as an HTTP status failure.
        FAIL() << "a shape error was reported as an HTTP status";
    } catch (const std::runtime_error& error) {
        // A message must be present so the user can see what was wrong.
        EXPECT_NE(std::string(error.what()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, WrongReleaseShape,
                         ::testing::Values(R"([])", R"("latest")", R"(null)", R"({"assets": {}})",
                                           R"({"assets": null})", R"({"assets": [{"name": "VR.zip"}, 7]})"));

} // namespace
} // namespace morvane
