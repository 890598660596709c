#include "core/json/json_parse.h"

namespace morvane {

namespace {

// Whether arrays and objects nest deeper than the limit, brackets inside texts not counting. Runs
// before parsing, so a hostile document is never built.
bool nests_too_deep(std::string_view text)
{
    int depth = 0;
    bool in_text = false;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (in_text) {
            if (c == '\\') {
                ++pos;
            } else if (c == '"') {
                in_text = false;
            }
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_NESTING) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parse_json_text(std::string_view text)
{
    if (nests_too_deep(text)) {
        return std::nullopt;
    }
    auto document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

} // namespace morvane
