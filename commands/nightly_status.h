// What the state record and the game folders say about each game's nightly package, without a request.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json/json_document.h"
#include "steam/detected_paths.h"

namespace morvane {

struct GameStatus {
    std::string key;
    std::optional<std::filesystem::path> folder; // none when not found or not a folder
    Json installed_tag;                          // the installed package's release tag, null when none
    // The installed package's files are the ones the last check saw; false when nothing is installed
    // or no check has been made.
    bool current = false;
    bool restore_point = false;
};

struct NightlyStatus {
    std::vector<GameStatus> games;    // catalogue order
    std::optional<double> last_check; // Unix time of the last recorded check
    long next_check_wait_seconds = 0; // 0 when the limiter allows a check now
};

// Whether the package signature's asset signatures (see get_release_signature_for_package) equal those
// the last check recorded.
bool matches_last_check(const Json& package_signature, const Json& state);

// Reads the record (pruning the limiter's history in memory only) and looks at each folder's restore point.
NightlyStatus nightly_status(Json& state, const DetectedPaths& folders, double now = unix_time_now());

} // namespace morvane
