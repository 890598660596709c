/*
 * Tests the release signatures: JSON records of a release and its assets, stored in a state object
 * and later compared to tell whether a release is new. nightly() builds a package with both
 * assets, Morvane.zip and VR.zip, and renderer() builds a FennickRelease with one asset.
 * signatures_equal compares optional JSON values structurally. Installed signatures live under
 * state["installed_assets"][name], the latest seen package under state["assets"], and the Fennick
 * signature under "fennick_asset". The operations must tolerate a hand-edited state: they replace
 * entries of the wrong type, and they change nothing when the package is incomplete.
 */
#include "releases/signatures.h"

#include <gtest/gtest.h>

#include <optional>

namespace morvane {
namespace {

AssetInfo asset(const char* name, Json size, Json updated_at, Json digest)
{
    return AssetInfo{name, std::move(size), std::move(updated_at), std::move(digest), "https://d/" + std::string(name)};
}

NightlyRelease nightly()
{
    NightlyRelease release{"Nightly 7", "nightly-7", "2025-01-07T00:00:00Z", "https://r/7", {}};
    // One digest is null and one is text, so the signature has to record both forms.
    release.assets["Morvane.zip"] = asset("Morvane.zip", 100, "2025-01-07T01:00:00Z", nullptr);
    release.assets["VR.zip"] = asset("VR.zip", 200, "2025-01-07T02:00:00Z", "sha256:vr");
    return release;
}

FennickRelease renderer()
{
    // One asset, "RE9-AFW.zip", whose digest is null.
    return FennickRelease{"Renderer 3",   "v3",  nullptr,
                          "https://r/v3", false, asset("RE9-AFW.zip", 300, "2025-01-03T00:00:00Z", nullptr)};
}

struct EqualityCase {
    const char* label;
    std::optional<Json> left;
    std::optional<Json> right;
    bool equal;
};

class SignatureEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(SignatureEquality, ComparesStructurally)
{
    const EqualityCase& c = GetParam();
    // Both argument orders are checked, so the comparison must be symmetric.
    EXPECT_EQ(signatures_equal(c.left, c.right), c.equal);
    EXPECT_EQ(signatures_equal(c.right, c.left), c.equal);
}

Json parse(const char* text)
{
    return Json::parse(text);
}

// Numbers compare by value, so 5 equals 5.0, while true differs from 1 and null differs from both
// an absent member and empty text. Equal values that are not objects still compare unequal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureEquality,
    ::testing::Values(
        EqualityCase{"both absent", std::nullopt, std::nullopt, true},
        EqualityCase{"absent and empty", std::nullopt, parse("{}"), false},
        EqualityCase{"member order", parse(R"({"size": 1, "digest": null})"), parse(R"({"digest": null, "size": 1})"),
                     true},
        EqualityCase{"nested member order",
                     parse(R"({"assets": {"Morvane.zip": {"size": 1}, "VR.zip": {"size": 2}}, "release_tag": "t"})"),
                     parse(R"({"release_tag": "t", "assets": {"VR.zip": {"size": 2}, "Morvane.zip": {"size": 1}}})"),
                     true},
        EqualityCase{"nested value", parse(R"({"assets": {"VR.zip": {"size": 2}}})"),
                     parse(R"({"assets": {"VR.zip": {"size": 3}}})"), false},
        EqualityCase{"integer and float", parse(R"({"size": 5})"), parse(R"({"size": 5.0})"), true},
        EqualityCase{"number and text", parse(R"({"size": 5})"), parse(R"({"size": "5"})"), false},
        EqualityCase{"true and one", parse(R"({"size": true})"), parse(R"({"size": 1})"), false},
        EqualityCase{"null and absent member", parse(R"({"digest": null})"), parse("{}"), false},
        EqualityCase{"null and empty text", parse(R"({"digest": null})"), parse(R"({"digest": ""})"), false},
        EqualityCase{"letter case", parse(R"({"tag_name": "V1"})"), parse(R"({"tag_name": "v1"})"), false},
        EqualityCase{"stored text", parse(R"("v1")"), parse(R"("v1")"), false},
        EqualityCase{"stored array", parse("[]"), parse("[]"), false}),
    [](const auto& info) {
        // Turns the label into a valid test name by replacing each character that is not a letter
        // or digit with '_'; "both absent" becomes "both_absent".
        std::string name = info.param.label;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(ReleaseSignatures, HaveTheirMembersInOrder)
{
    // dump shows the members in insertion order (release_tag, release_name, assets), so that order
    // is part of what is tested.
    EXPECT_EQ(get_release_signature_for_package(nightly())->dump(),
              R"({"release_tag":"nightly-7","release_name":"Nightly 7","assets":{)"
              R"("Morvane.zip":{"size":100,"updated_at":"2025-01-07T01:00:00Z","digest":null},)"
              R"("VR.zip":{"size":200,"updated_at":"2025-01-07T02:00:00Z","digest":"sha256:vr"}}})");
    EXPECT_EQ(get_fennick_release_signature(renderer()).dump(),
              R"({"tag_name":"v3","asset_name":"RE9-AFW.zip","size":300,"updated_at":"2025-01-03T00:00:00Z",)"
              R"("digest":null})");
    FennickRelease without_asset = renderer();
    // With no asset, the tag name is kept and every asset member becomes null.
    without_asset.asset = {};
    EXPECT_EQ(get_fennick_release_signature(without_asset).dump(),
              R"({"tag_name":"v3","asset_name":null,"size":null,"updated_at":null,"digest":null})");
}

TEST(PackageSignature, IncompletePackageIsNeverNewAndRecordsOnlyWhatItHas)
{
    NightlyRelease release = nightly();
    release.assets.erase("VR.zip");
    Json state = Json::object();

    // Without VR.zip there is no package signature, so the release is never new.
    EXPECT_FALSE(get_release_signature_for_package(release));
    EXPECT_FALSE(is_asset_new_or_changed("RE4", release, state));
    set_installed_asset_signature("RE4", release, state);
    // Installing an incomplete package records nothing, but installed_assets is still created as
    // an object.
    EXPECT_EQ(state["installed_assets"], Json::object());
    record_latest_seen_package_signature(release, state);
    // The latest seen record keeps the one asset that is present.
    EXPECT_EQ(state["assets"].dump(),
              R"({"Morvane.zip":{"size":100,"updated_at":"2025-01-07T01:00:00Z","digest":null}})");
}

TEST(PackageSignature, RecordingAMissingAssetChangesNothingAtAll)
{
    NightlyRelease release = nightly();
    release.assets.clear();
    // The state is text, not an object; since no asset exists, neither call may even turn it into
    // an object.
    Json state = "hand-edited";

    record_latest_seen_asset_signature("VR.zip", release, state);
    update_saved_package_signature(release, state);

    EXPECT_EQ(state, "hand-edited");
}

TEST(PackageSignature, AnyDifferenceFromTheInstalledOneCountsAsNew)
{
    Json state = Json::object();
    // Nothing is installed under RE2 yet, so the release counts as new.
    EXPECT_TRUE(is_asset_new_or_changed("RE2", nightly(), state)); // nothing installed
    set_installed_asset_signature("RE2", nightly(), state);
    EXPECT_FALSE(is_asset_new_or_changed("RE2", nightly(), state));
    // Each installed name has its own signature, so RE3 is still new.
    EXPECT_TRUE(is_asset_new_or_changed("RE3", nightly(), state));

    NightlyRelease retagged = nightly();
    retagged.tag_name = "nightly-8";
    NightlyRelease renamed = nightly();
    renamed.release_name = "Nightly 7 (fixed)";
    NightlyRelease digest_now_given = nightly();
    digest_now_given.assets["Morvane.zip"].digest = "sha256:m";
    NightlyRelease reuploaded = nightly();
    reuploaded.assets["VR.zip"].updated_at = "2025-01-08T00:00:00Z";
    // A change in any of the tag, the release name, a digest or an upload time makes the release
    // new again.
    for (const auto& changed : {retagged, renamed, digest_now_given, reuploaded}) {
        EXPECT_TRUE(is_asset_new_or_changed("RE2", changed, state));
    }
}

TEST(PackageSignature, StoredSignatureInAnotherMemberOrderIsUnchanged)
{
    // Members are stored in a different order and one size is 200.0, yet the signatures must
    // compare equal.
    Json state = Json::parse(R"({"installed_assets": {"RE8": {
        "assets": {"VR.zip": {"digest": "sha256:vr", "updated_at": "2025-01-07T02:00:00Z", "size": 200.0},
                   "Morvane.zip": {"updated_at": "2025-01-07T01:00:00Z", "digest": null, "size": 100}},
        "release_name": "Nightly 7", "release_tag": "nightly-7"}}})");

    EXPECT_FALSE(is_asset_new_or_changed("RE8", nightly(), state));
}

TEST(PackageSignature, HandEditedInstalledEntryCountsAsNothingInstalled)
{
    for (const char* entry : {R"("nightly-7")", R"([])", R"(null)"}) {
        // An installed entry that is text, an array or null reads as no signature at all.
        Json state = Json::parse(std::string(R"({"installed_assets": {"RE7": )") + entry + "}}");
        EXPECT_FALSE(get_installed_asset_signature("RE7", state)) << entry;
        EXPECT_TRUE(is_asset_new_or_changed("RE7", nightly(), state)) << entry;
    }
}

TEST(PackageSignature, OperationsNormaliseAHandEditedState)
{
    Json state = Json::parse(R"({"installed_assets": [1], "custom": true})");
    EXPECT_FALSE(get_installed_asset_signature("RE9", state));
    // Reading the signature replaces the wrong-typed installed_assets with an object and adds an
    // empty "assets", while keeping unknown members such as "custom".
    EXPECT_EQ(state.dump(), R"({"installed_assets":{},"custom":true,"assets":{}})");

    Json not_an_object = Json::array();
    set_installed_asset_signature("RE9", nightly(), not_an_object);
    // Setting a signature on an array first turns the state into an object.
    EXPECT_EQ(not_an_object["installed_assets"]["RE9"], get_release_signature_for_package(nightly()));
}

TEST(PackageSignature, RestoreMakesTheSameReleaseNewAgain)
{
    Json state = Json::object();
    set_installed_asset_signature("RE4", nightly(), state);
    set_installed_asset_signature("RE9", nightly(), state);

    clear_installed_asset_signature("RE4", state);
    // Clearing a name that was never installed leaves the state unchanged.
    clear_installed_asset_signature("RE2", state); // nothing there: no change

    EXPECT_TRUE(is_asset_new_or_changed("RE4", nightly(), state));
    // Clearing one name leaves other installed names untouched.
    EXPECT_FALSE(is_asset_new_or_changed("RE9", nightly(), state));
}

TEST(FennickSignature, NewUntilInstalledThenOnlyOnChange)
{
    Json state = Json::object();
    // No Fennick signature is stored yet, so the release is new.
    EXPECT_TRUE(is_fennick_new_or_changed(renderer(), state));

    update_saved_fennick_signature(renderer(), state);
    EXPECT_FALSE(is_fennick_new_or_changed(renderer(), state));

    FennickRelease renamed_asset = renderer();
    renamed_asset.asset.name = "RE9-AFW-x64.zip";
    FennickRelease retagged = renderer();
    retagged.tag_name = "v4";
    FennickRelease digest_now_given = renderer();
    digest_now_given.asset.digest = "sha256:r";
    for (const auto& changed : {renamed_asset, retagged, digest_now_given}) {
        // A change in the asset name, the tag or the digest each makes the release new again.
        EXPECT_TRUE(is_fennick_new_or_changed(changed, state));
    }
    FennickRelease renamed_release = renderer(); // the release name is not part of the signature
    renamed_release.release_name = "Renderer 3 (notes fixed)";
    EXPECT_FALSE(is_fennick_new_or_changed(renamed_release, state));
}

TEST(FennickSignature, HandEditedStoredValueCountsAsChanged)
{
    // A stored value that is text, not an object, can never equal a signature, so the release
    // counts as changed.
    Json state = Json::parse(R"({"fennick_asset": "v3"})");
    EXPECT_TRUE(is_fennick_new_or_changed(renderer(), state));
}

} // namespace
} // namespace morvane
