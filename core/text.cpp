#include "core/text.h"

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

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const auto& text : texts) {
        if (!joined.empty()) {
            joined += separator;
        }
        joined += text;
    }
    return joined;
}

} // namespace morvane
