#include "app/platform/desktop_shell.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace morvane {

bool is_web_address(std::string_view url)
{
    const auto starts_with_ignoring_case = [url](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char expected, char actual) {
                   return expected == std::tolower(static_cast<unsigned char>(actual));
               });
    };
    const bool has_control_character = std::any_of(
        url.begin(), url.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0 || c == ' '; });
    return !has_control_character && (starts_with_ignoring_case("https://") || starts_with_ignoring_case("http://"));
}

void require_web_address(std::string_view url)
{
    if (!is_web_address(url)) {
        // The thrown message includes the rejected address.
        throw std::runtime_error("Not a web address: " + std::string(url));
    }
}

} // namespace morvane
