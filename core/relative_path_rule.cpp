#include "core/relative_path_rule.h"

#include <algorithm>

#include "core/text.h"

namespace morvane {

namespace {

// A component Windows would read as the parent folder: "..", and ".." with trailing dots or spaces.
bool names_parent(std::string_view component)
{
    const auto last = component.find_last_not_of(". ");
    const auto dots = component.find("..");
    return last == std::string_view::npos && dots != std::string_view::npos;
}

bool has_drive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

} // namespace

bool is_inside_game_folder(std::string_view relative_path)
{
    // A NUL ends the name the file system sees, so "a.dll\0x" would act on "a.dll"; other control
    // characters have no place in a file name of a game folder.
    if (std::any_of(relative_path.begin(), relative_path.end(), [](char c) { return is_control_character(c); })) {
        return false;
    }
    if (relative_path.starts_with('/') || relative_path.starts_with('\\') || has_drive(relative_path)) {
        return false;
    }
    // A path without a named component ("", ".", "./.") names the game folder itself, never a file in it.
    bool names_something = false;
    while (!relative_path.empty()) {
        const auto end = relative_path.find_first_of("/\\");
        const auto component = relative_path.substr(0, end);
        if (names_parent(component)) {
            return false;
        }
        names_something = names_something || (!component.empty() && component != ".");
        relative_path = end == std::string_view::npos ? std::string_view{} : relative_path.substr(end + 1);
    }
    return names_something;
}

} // namespace morvane
