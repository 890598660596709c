// The nightly release check after its request: what it tells each game, logs and saves.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/json/json_document.h"
#include "releases/nightly_release.h"

namespace morvane {

// "{site} was checked recently.\n\nPlease wait {time} before checking again."
std::string release_check_wait_sentence(std::string_view checked_site, long wait_seconds);

// The lines that describe the checked release, the first one saying the check worked.
std::vector<std::string> nightly_release_lines(const NightlyRelease& release);

struct GameCheck {
    std::string key;
    std::string status_text; // "New download available", "Nothing new at this time"...
    std::string log_line;    // "RE2: new or changed nightly package found."...
};

struct NightlyCheckOutcome {
    std::vector<GameCheck> games; // catalogue order
    // The first event line that could not be written, as a warning; the check still counts.
    std::optional<std::string> event_log_warning;
};

// Compares the installed package of each game in `games` (in that order) with the release, appends
// one event line per such game, records the release's asset signatures and the check in the limiter's
// history, and saves the state file. `game_folder` gives each game's folder or none. Throws what saving
// the state throws.
NightlyCheckOutcome
record_nightly_check(Json& state, const NightlyRelease& release,
                     const std::function<std::optional<std::filesystem::path>(std::string_view)>& game_folder,
                     std::span<const std::string_view> games = GAME_KEYS);

} // namespace morvane
