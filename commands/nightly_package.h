// What the nightly commands share about the package and the records they show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_document.h"
#include "releases/nightly_release.h"

namespace morvane {

// A record field as shown: "None" when absent (null), a text as it is, anything else in JSON form.
std::string field_text_utf8(const Json& value);

// The names of the package assets the release lacks, in catalogue order.
std::vector<std::string> missing_package_assets(const NightlyRelease& release);

// The sum of the package assets' stated sizes, or none when an asset lacks a usable size.
std::optional<std::uint64_t> package_size(const NightlyRelease& release);

// The details of a nightly event line: the package label, the release tag (left out of the line when
// null) and the result.
Json package_event_details(std::string_view result, const Json& release_tag = nullptr);

// The number of entries of one of a manifest's file lists; a missing list has none.
int manifest_list_count(const Json& manifest, std::string_view list_name);

} // namespace morvane
