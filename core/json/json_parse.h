// Parsing JSON text read from files or from the network.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

// The deepest nesting of arrays and objects that is read. The updater's own documents nest a few
// levels; a much deeper one would exhaust the stack in the JSON library's recursive copies.
inline constexpr int MAX_JSON_NESTING = 512;

// The one JSON document in the text, surrounding white space allowed; a repeated key takes the last
// value. None when the text is not exactly one document or nests deeper than MAX_JSON_NESTING.
// Never throws.
std::optional<Json> parse_json_text(std::string_view text);

} // namespace morvane
