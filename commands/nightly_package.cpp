/*
 * Helpers the nightly commands share about the package. They find which package assets a release
 * lacks and add up the assets' stated sizes. They build the details of an event line and show
 * record fields as text. They also count the entries of a manifest's file lists.
 */
#include "commands/nightly_package.h"

#include "core/catalogue.h"

namespace morvane {

std::string field_text_utf8(const Json& value)
{
    if (value.is_null()) {
        return "None";
    }
    // A value that is neither null nor text is shown in JSON form, so 42 shows as 42 and a list as
    // its JSON array text.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::vector<std::string> missing_package_assets(const NightlyRelease& release)
{
    std::vector<std::string> missing;
    for (const std::string_view name : NIGHTLY_PACKAGE_ASSETS) {
        if (!release.assets.contains(std::string(name))) {
            missing.emplace_back(name);
        }
    }
    return missing;
}

std::optional<std::uint64_t> package_size(const NightlyRelease& release)
{
    std::uint64_t total = 0;
    for (const std::string_view name : NIGHTLY_PACKAGE_ASSETS) {
        const auto asset = release.assets.find(std::string(name));
        // One asset without an unsigned integer size makes the whole total unknown, rather than a
        // total that leaves that asset out.
        if (asset == release.assets.end() || !asset->second.size.is_number_unsigned()) {
            return std::nullopt;
        }
        total += asset->second.size.get<std::uint64_t>();
    }
    return total;
}

Json package_event_details(std::string_view result, const Json& release_tag)
{
    return Json{{"asset", NIGHTLY_PACKAGE_LABEL}, {"release", release_tag}, {"result", result}};
}

int manifest_list_count(const Json& manifest, std::string_view list_name)
{
    const auto list = manifest.find(std::string(list_name));
    // A key that exists but does not hold an array also counts as zero entries.
    return list != manifest.end() && list->is_array() ? static_cast<int>(list->size()) : 0;
}

} // namespace morvane
