// Reading members of the release service's JSON objects, where a missing member means null.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

// The member's value, or null when the object lacks it.
inline Json member_or_null(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found != object.end() ? *found : Json(nullptr);
}

// The member's text, or the empty text when it is missing, null or not a text.
inline std::string text_member_or_empty(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace morvane
