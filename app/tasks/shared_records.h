// What installs and restores update from their workers: the state record and the pending signatures.
// The App owns it and waits for every install and restore before it goes, so a folder operation's
// worker may use it for its whole run, always under state_lock. Release checks and scans never touch
// it from their workers: they hand their results to the UI thread.
#pragma once

#include <mutex>
#include <optional>

#include "app/game_map.h"
#include "core/json/json_document.h"

namespace morvane {

struct SharedRecords {
    // Guards every member, every save of the state file and every event-log append; never held across
    // network work, file copying or a dialog.
    mutable std::recursive_mutex state_lock;
    Json state;
    // The signatures of the release last checked, per game, until an install records them.
    GameMap<Json> pending_release_signatures;
    std::optional<Json> pending_fennick_signature;
};

} // namespace morvane
