// The one event line every launch leaves, whatever happened before the game started:
// "launch | RE2 | reason=... | recovered=... | release=... | result=...".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

enum class LaunchResult {
    Updated,    // a new nightly package was installed
    NothingNew, // the game already had the package of the release checked
    NotUpdated, // something held the update back; the reason says what
    Cancelled,  // Ctrl+C or SIGTERM: the player asked to stop, and the game did not start
};

struct LaunchEvent {
    LaunchResult result = LaunchResult::NotUpdated;
    std::string reason;    // why it was not updated, or what was stopped
    std::string recovered; // what recovery at the launch undid or completed
    Json release;          // the tag of the release the launch went by, when known
};

// "updated", "nothing_new", "not_updated", "cancelled".
std::string_view launch_result_text(LaunchResult result);

// The result whose text that is, or none for any other text.
std::optional<LaunchResult> launch_result_of(std::string_view text);

// Appends the launch's event line for `game_key` (left out when empty: the game was not known), each
// text on one line. Returns the warning when the line could not be written.
std::optional<std::string> append_launch_event(std::string_view game_key, const LaunchEvent& event);

} // namespace morvane
