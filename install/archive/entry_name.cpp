#include "install/archive/entry_name.h"

#include <array>
#include <string>

#include "core/paths.h"
#include "core/relative_path_rule.h"
#include "core/text.h"

namespace morvane {

namespace {

constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = ":<>|\"?*";

// Windows opens these as devices whatever extension follows them; "COM¹" and the like count too.
constexpr std::array<std::string_view, 6> DEVICE_NAMES = {"con", "prn", "aux", "nul", "conin$", "conout$"};
constexpr std::array<std::string_view, 2> NUMBERED_DEVICE_NAMES = {"com", "lpt"};
constexpr std::array<std::string_view, 3> SUPERSCRIPT_DIGITS = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The name without a drive letter ("C:") or a UNC prefix ("//server/share"); separators already "/".
std::string_view strip_drive(std::string_view name)
{
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') {
        return name.substr(2);
    }
    if (name.starts_with("//") && (name.size() == 2 || name[2] != '/')) {
        const auto server_end = name.find('/', 2);
        const auto share_end = server_end == std::string_view::npos ? server_end : name.find('/', server_end + 1);
        return share_end == std::string_view::npos ? std::string_view{} : name.substr(share_end);
    }
    return name;
}

bool is_numbered_device_suffix(std::string_view suffix)
{
    if (suffix.size() == 1 && suffix[0] >= '1' && suffix[0] <= '9') {
        return true;
    }
    for (auto digit : SUPERSCRIPT_DIGITS) {
        if (suffix == digit) {
            return true;
        }
    }
    return false;
}

// Whether Windows reads the component as a device: its part before the first dot, without trailing
// spaces ("nul .txt" too), is a device name.
bool names_device(std::string_view component)
{
    auto stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    const auto lower = ascii_lower(stem);
    for (auto device : DEVICE_NAMES) {
        if (lower == device) {
            return true;
        }
    }
    for (auto device : NUMBERED_DEVICE_NAMES) {
        if (lower.starts_with(device) && is_numbered_device_suffix(std::string_view(lower).substr(device.size()))) {
            return true;
        }
    }
    return false;
}

std::string clean_component(std::string_view component)
{
    std::string cleaned(component);
    for (auto& c : cleaned) {
        if (FORBIDDEN_NAME_CHARACTERS.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' ')) {
        cleaned.pop_back();
    }
    if (names_device(cleaned)) {
        cleaned.insert(0, 1, '_');
    }
    return cleaned;
}

} // namespace

fs::path clean_archive_entry_name(std::string_view stored_name)
{
    std::string name(stored_name);
    for (auto& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    fs::path cleaned;
    std::string_view rest = strip_drive(name);
    while (!rest.empty()) {
        const auto end = rest.find('/');
        const auto component = clean_component(rest.substr(0, end));
        if (!component.empty()) {
            cleaned /= path_from_utf8(component);
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // Checked by the very rule a restore and recovery apply, so the two can never disagree: an install
    // must not write a name its own restore point would then refuse.
    if (!cleaned.empty() && !is_inside_game_folder(path_to_utf8(cleaned))) {
        throw RefusedEntryName(stored_name.find('\0') != std::string_view::npos ? "its name holds a NUL character"
                                                                                : "its name holds a control character");
    }
    return cleaned;
}

} // namespace morvane
