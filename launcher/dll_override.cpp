/*
 * Builds the value of DLL_OVERRIDE_VARIABLE with DINPUT8_OVERRIDE added, keeping any entry that
 * already names dinput8 untouched. Names are compared trimmed, case-insensitively and with an
 * optional ".dll", so an entry such as " DInput8.DLL=b" already counts and its mode is kept.
 */
#include "launcher/dll_override.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace morvane {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool names_dinput8(std::string_view name)
{
    std::string lower(trimmed(name));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.ends_with(".dll")) {
        lower.resize(lower.size() - 4);
    }
    return lower == "dinput8";
}

// Whether an entry of the list ("name,name=mode;name=mode") names dinput8.
bool any_entry_names_dinput8(std::string_view overrides)
{
    // Entries are split on ";" and each name part is cut at "="; for "d3d9,dinput8=n,b;x=y" the
    // names d3d9 and dinput8 are tested, and dinput8 returns true.
    while (!overrides.empty()) {
        const auto entry_end = overrides.find(';');
        std::string_view names = overrides.substr(0, entry_end);
        names = names.substr(0, names.find('='));
        while (!names.empty()) {
            const auto name_end = names.find(',');
            if (names_dinput8(names.substr(0, name_end))) {
                return true;
            }
            names = name_end == std::string_view::npos ? std::string_view() : names.substr(name_end + 1);
        }
        overrides = entry_end == std::string_view::npos ? std::string_view() : overrides.substr(entry_end + 1);
    }
    return false;
}

} // namespace

std::string with_dinput8_override(const std::optional<std::string>& current)
{
    if (!current) {
        return std::string(DINPUT8_OVERRIDE);
    }
    if (any_entry_names_dinput8(*current)) {
        return *current;
    }
    std::string merged = *current;
    // Trailing ";" and spaces are dropped so no empty entry is left: "a=n; " becomes "a=n;"
    // followed by the override, and a value of only separators yields the override alone.
    while (!merged.empty() && (merged.back() == ';' || std::isspace(static_cast<unsigned char>(merged.back())))) {
        merged.pop_back();
    }
    return merged.empty() ? std::string(DINPUT8_OVERRIDE) : merged + ";" + std::string(DINPUT8_OVERRIDE);
}

std::string environment_with_dinput8_override()
{
    // An unset variable gives nullopt and so just the override; a variable set but empty reaches
    // the same result through the merge's empty case.
    const char* current = std::getenv(std::string(DLL_OVERRIDE_VARIABLE).c_str());
    return with_dinput8_override(current != nullptr ? std::optional<std::string>(current) : std::nullopt);
}

} // namespace morvane
