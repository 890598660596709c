#include "core/text.h"

#include <array>
#include <cstdio>

namespace morvane {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text)
{
    std::string lowered(text);
    for (auto& c : lowered) {
        c = ascii_lower(c);
    }
    return lowered;
}

bool is_control_character(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

std::string escape_control_characters(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        if (is_control_character(c)) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04X", static_cast<unsigned>(c));
            shown += escaped.data();
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const auto& text : texts) {
        // Testing the joined text means empty texts at the start add no separator: {"", "a"} gives
        // "a", while {"a", ""} gives "a, ".
        if (!joined.empty()) {
            joined += separator;
        }
        joined += text;
    }
    return joined;
}

} // namespace morvane
