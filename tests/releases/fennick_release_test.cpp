/*
 * Tests the Fennick release lookup: the asset-name normaliser, the rule that decides whether an
 * asset is probably the RE9 AFW zip, and fetch_latest_fennick_release run against an AssetHost
 * that serves a fixed release list. Releases are taken in listed order, and the first matching
 * asset of the first release that has one wins, with a fallback page URL when html_url is missing,
 * null or empty. No match must raise the UserError text checked below. A document of the wrong
 * shape must raise some other runtime_error, neither UserError nor HttpStatusError.
 */
#include "releases/fennick_release.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "tests/support/asset_host.h"

namespace morvane {
namespace {

using testing::AssetHost;

// Serves the document at one path of a fresh AssetHost and fetches from that URL. The host ends
// with this call, so each test reads only the returned release.
FennickRelease fetch(const std::string& document)
{
    AssetHost host;
    host.serve_bytes("/repos/Fennick/Morvane/releases", document);
    return fetch_latest_fennick_release(host.url("/repos/Fennick/Morvane/releases"));
}

TEST(NormalizeFennickAssetName, KeepsOnlyLowerCaseAsciiLettersAndDigits)
{
    // Hyphens, spaces, dots, underscores and brackets are dropped and the letters lowered. In the
    // next line, the non-ASCII é and Ω are dropped entirely, giving r9mega.
    EXPECT_EQ(normalize_fennick_asset_name("RE-9 A.F.W_(v1.2) [x64].Zip"), "re9afwv12x64zip");
    EXPECT_EQ(normalize_fennick_asset_name("Ré9 \xCE\xA9mega"), "r9mega");
}

struct MatchCase {
    const char* asset_name;
    const char* tag_name;
    const char* release_name;
    bool qualifies;
};

class FennickAssetMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FennickAssetMatch, FollowsTheMatchRule)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(is_probable_fennick_asset(c.asset_name, c.tag_name, c.release_name), c.qualifies)
        << c.asset_name << " | " << c.tag_name << " | " << c.release_name;
}

// The true rows show 're9' and 'afw' may come from any of the three texts, each found whole within
// one of them. For example, Fix.zip qualifies through tag re9 and release name AFW. Asset names
// ending .7z or .zip.sha256 fail. RE9 alone in all three texts fails for lack of afw, RÉ9 fails
// because é is dropped, and an empty asset name fails.
INSTANTIATE_TEST_SUITE_P(
    Names, FennickAssetMatch,
    ::testing::Values(MatchCase{"RE9-AFW-1.2.zip", "", "", true}, MatchCase{"AFW.zip", "RE9-1.0", "", true},
                      MatchCase{"afw.zip", "v3", "Build for re9", true},
                      MatchCase{"Fix.zip", "re9", "AFW renderer", true}, MatchCase{"RE-9 A.F.W.zip", "", "", true},
                      MatchCase{"re9_afw_ZIP", "", "", true},
                      MatchCase{"RE9-AFW.Z\xC4\xB0P", "", "", true}, // capital I with dot lowers to i
                      MatchCase{"RE9-AFW.7z", "", "", false}, MatchCase{"RE9-AFW.zip.sha256", "", "", false},
                      MatchCase{"afw-re.zip", "v1", "9 fix", false}, // re9 would span two texts
                      MatchCase{"RE9.zip", "RE9", "RE9", false}, MatchCase{"RÉ9-AFW.zip", "", "", false},
                      MatchCase{"", "RE9", "AFW", false}));

TEST(FetchLatestFennickRelease, TakesTheFirstMatchingAssetOfTheFirstMatchingRelease)
{
    const FennickRelease release = fetch(R"([
        {"name": "Tools", "tag_name": "tools-1", "html_url": "https://example.test/tools-1",
         "assets": [{"name": "RE9-AFW.7z"}, {"name": "notes.zip"}]},
        {"name": "RE9 build 2", "tag_name": "v2", "published_at": "2025-02-02T00:00:00Z", "html_url": "",
         "prerelease": null,
         "assets": [{"name": "readme.md"},
                    {"name": "AFW-a.zip", "size": 10, "updated_at": "u1", "browser_download_url": "https://d/a"},
                    {"name": "AFW-b.zip", "size": 20}]},
        {"name": "RE9 build 1", "tag_name": "v1", "assets": [{"name": "RE9-AFW.zip"}]}
    ])");

    EXPECT_EQ(release.release_name, "RE9 build 2");
    EXPECT_EQ(release.tag_name, "v2");
    EXPECT_EQ(release.published_at, "2025-02-02T00:00:00Z");
    EXPECT_EQ(release.html_url, FENNICK_RELEASE_PAGE_FALLBACK);
    EXPECT_FALSE(release.is_prerelease);
    EXPECT_EQ(release.asset.name, "AFW-a.zip");
    EXPECT_EQ(release.asset.size, 10);
    EXPECT_EQ(release.asset.updated_at, "u1");
    EXPECT_TRUE(release.asset.digest.is_null());
    EXPECT_EQ(release.asset.download_url, "https://d/a");
}

TEST(FetchLatestFennickRelease, PreReleaseListedFirstWins)
{
    // Listed order decides, not the prerelease flag: the first release wins although it is a
    // prerelease, and its missing name stays null.
    const FennickRelease release = fetch(R"([
        {"tag_name": "RE9-AFW-beta", "prerelease": true, "html_url": "https://example.test/beta",
         "assets": [{"name": "RE9-AFW.zip"}]},
        {"tag_name": "RE9-AFW-1.0", "prerelease": false, "assets": [{"name": "RE9-AFW.zip"}]}
    ])");

    EXPECT_EQ(release.tag_name, "RE9-AFW-beta");
    EXPECT_TRUE(release.is_prerelease);
    EXPECT_EQ(release.html_url, "https://example.test/beta");
    EXPECT_TRUE(release.release_name.is_null());
}

TEST(FetchLatestFennickRelease, ReleasePageFallsBackWhenMissingNullOrEmpty)
{
    // Three variants spliced in before tag_name: no html_url member, a null one, and an empty
    // string.
    for (const char* html_url : {R"()", R"("html_url": null,)", R"("html_url": "",)"}) {
        const std::string document =
            std::string(R"([{)") + html_url + R"( "tag_name": "x", "assets": [{"name": "RE9-AFW.zip"}]}])";
        const FennickRelease release = fetch(document);
        EXPECT_EQ(release.html_url, FENNICK_RELEASE_PAGE_FALLBACK) << document;
        EXPECT_FALSE(release.is_prerelease) << document; // no "prerelease" member
    }
}

TEST(FetchLatestFennickRelease, NoMatchIsTheUserError)
{
    // The empty list, and a list whose releases have no assets, null assets, or only a .7z and a
    // nameless asset, must all give the same UserError text.
    for (const char* document : {R"([])", R"([{"tag_name": "RE9"}, {"tag_name": "AFW", "assets": null},
                                           {"assets": [{"name": "RE9-AFW.7z"}, {"size": 1}]}])"}) {
        try {
            fetch(document);
            FAIL() << "a release was found in " << document;
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "Could not find a matching RE9 AFW zip asset on Fennick's releases page.");
        }
    }
}

class WrongReleaseListShape : public ::testing::TestWithParam<std::string> {};

// Handlers are tried in order, so a shape problem reported as UserError or HttpStatusError fails
// here before the general runtime_error handler can accept it.
TEST_P(WrongReleaseListShape, IsAnErrorOtherThanNoMatch)
{
    try {
        fetch(GetParam());
        FAIL() << "the document was accepted";
    } catch (const UserError& error) {
        FAIL() << "reported as " << error.what();
    } catch (const HttpStatusError&) {
        FAIL() << "a shape error was reported as an HTTP status";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

// The shapes are: an object instead of a list, a list item that is a string, assets given as a
// string, and an asset that is an array instead of an object.
INSTANTIATE_TEST_SUITE_P(Documents, WrongReleaseListShape,
                         ::testing::Values(R"({"tag_name": "RE9-AFW"})", R"([{"assets": []}, "release"])",
                                           R"([{"assets": "RE9-AFW.zip"}])", R"([{"assets": [["RE9-AFW.zip"]]}])"));

} // namespace
} // namespace morvane
