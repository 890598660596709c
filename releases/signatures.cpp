/*
 * Builds and compares signatures, which are JSON snapshots of an asset's size, updated_at and
 * digest, to tell whether the nightly package or the Fennick asset differs from what was installed
 * or last seen. Release-side signatures come from NightlyRelease or FennickRelease. Stored
 * signatures live in the state document under installed_assets, assets and fennick_asset, and each
 * read or write of state goes through normalize_state first. Comparison ignores the order of
 * object members, so a signature that was saved and reloaded in another order still matches.
 */
#include "releases/signatures.h"

#include <string>

#include "core/catalogue.h"
#include "core/records/state.h"

namespace morvane {

namespace {

// The three keys of the state document that this file reads and writes.
constexpr std::string_view INSTALLED_ASSETS = "installed_assets";
constexpr std::string_view SEEN_ASSETS = "assets";
constexpr std::string_view FENNICK_ASSET = "fennick_asset";

// nlohmann compares objects of ordered_json member by member in order; signatures ignore the order.
bool structurally_equal(const Json& left, const Json& right)
{
    // Objects match when they have the same key count and every key of left is found in right with
    // a matching value. For example, {"a":1,"b":2} equals {"b":2,"a":1}.
    if (left.is_object() && right.is_object()) {
        if (left.size() != right.size()) {
            return false;
        }
        for (const auto& [key, value] : left.items()) {
            const auto other = right.find(key);
            if (other == right.end() || !structurally_equal(value, *other)) {
                return false;
            }
        }
        return true;
    }
    // Arrays keep their order: [1,2] does not equal [2,1].
    if (left.is_array() && right.is_array()) {
        if (left.size() != right.size()) {
            return false;
        }
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!structurally_equal(left[i], right[i])) {
                return false;
            }
        }
        return true;
    }
    // Scalars: numbers of any kind compare by value, every other type only with its own.
    return left == right;
}

} // namespace

bool signatures_equal(const std::optional<Json>& left, const std::optional<Json>& right)
{
    // Two absent signatures are equal, but one absent and one present are not.
    if (!left || !right) {
        return !left && !right;
    }
    // Non-object signatures never compare equal, not even to each other, so a malformed stored
    // entry always counts as changed.
    return left->is_object() && right->is_object() && structurally_equal(*left, *right);
}

std::optional<Json> get_release_signature_for_asset(const NightlyRelease& release_data, std::string_view asset_name)
{
    // Only the assets kept by nightly_release_from_json can be found here. Any other name gives no
    // signature.
    const auto found = release_data.assets.find(std::string(asset_name));
    if (found == release_data.assets.end()) {
        return std::nullopt;
    }
    const AssetInfo& asset = found->second;
    // Name and download URL are left out, so a changed URL alone does not make a new signature.
    return Json{{"size", asset.size}, {"updated_at", asset.updated_at}, {"digest", asset.digest}};
}

std::optional<Json> get_release_signature_for_package(const NightlyRelease& release_data)
{
    Json assets = Json::object();
    // A single missing package asset gives no package signature at all, rather than a partial one.
    for (const auto asset_name : NIGHTLY_PACKAGE_ASSETS) {
        auto signature = get_release_signature_for_asset(release_data, asset_name);
        if (!signature) {
            return std::nullopt;
        }
        assets[std::string(asset_name)] = std::move(*signature);
    }
    return Json{
        {"release_tag", release_data.tag_name},
        {"release_name", release_data.release_name},
        {"assets", std::move(assets)},
    };
}

Json get_fennick_release_signature(const FennickRelease& release_data)
{
    const AssetInfo& asset = release_data.asset;
    return Json{
        {"tag_name", release_data.tag_name}, {"asset_name", asset.name}, {"size", asset.size},
        {"updated_at", asset.updated_at},    {"digest", asset.digest},
    };
}

std::optional<Json> get_installed_asset_signature(std::string_view game_key, Json& state)
{
    const Json& installed = normalize_state(state)[INSTALLED_ASSETS];
    const auto entry = installed.find(game_key);
    // Entries that are not objects are treated as absent.
    if (entry == installed.end() || !entry->is_object()) {
        return std::nullopt;
    }
    return *entry;
}

void set_installed_asset_signature(std::string_view game_key, const NightlyRelease& release_data, Json& state)
{
    normalize_state(state);
    // When the release lacks any package asset, the stored signature is left as it was, not
    // cleared.
    if (auto signature = get_release_signature_for_package(release_data)) {
        state[INSTALLED_ASSETS][std::string(game_key)] = std::move(*signature);
    }
}

void clear_installed_asset_signature(std::string_view game_key, Json& state)
{
    normalize_state(state)[INSTALLED_ASSETS].erase(std::string(game_key));
}

void record_latest_seen_asset_signature(std::string_view asset_name, const NightlyRelease& release_data, Json& state)
{
    auto signature = get_release_signature_for_asset(release_data, asset_name);
    if (!signature) {
        return;
    }
    // Seen signatures are keyed by asset name, while installed_assets is keyed by game.
    normalize_state(state)[SEEN_ASSETS][std::string(asset_name)] = std::move(*signature);
}

void record_latest_seen_package_signature(const NightlyRelease& release_data, Json& state)
{
    for (const auto asset_name : NIGHTLY_PACKAGE_ASSETS) {
        record_latest_seen_asset_signature(asset_name, release_data, state);
    }
}

void update_saved_package_signature(const NightlyRelease& release_data, Json& state)
{
    // Only the per-asset seen records change here; installed_assets is left untouched.
    record_latest_seen_package_signature(release_data, state);
}

void update_saved_fennick_signature(const FennickRelease& release_data, Json& state)
{
    // Overwrites any earlier value without comparing it.
    normalize_state(state)[FENNICK_ASSET] = get_fennick_release_signature(release_data);
}

bool is_asset_new_or_changed(std::string_view game_key, const NightlyRelease& release_data, Json& state)
{
    const auto signature = get_release_signature_for_package(release_data);
    if (!signature) {
        // A release missing a package asset never reports an update, even when nothing is
        // installed.
        return false;
    }
    return !signatures_equal(get_installed_asset_signature(game_key, state), signature);
}

bool is_fennick_new_or_changed(const FennickRelease& release_data, Json& state)
{
    const Json& normalized = normalize_state(state);
    const auto stored = normalized.find(FENNICK_ASSET);
    // A stored fennick_asset that is not an object reaches signatures_equal and never matches, so
    // it reports a change.
    const std::optional<Json> saved = stored != normalized.end() ? std::optional<Json>(*stored) : std::nullopt;
    return !signatures_equal(saved, get_fennick_release_signature(release_data));
}

} // namespace morvane
