// The event line of an install or restore that has already worked: the game folder is changed and
// the state saved, so a line that cannot be written must not turn the success into a failure. Its
// failure is shown beside the success as a warning line of the activity log instead.
#pragma once

#include <optional>
#include <string_view>

#include <QString>

#include "core/json/json_document.h"

namespace morvane {

// Appends the event line (see append_event_log). Returns the warning for the activity log when the
// line could not be written, or none when it was. Call it under state_lock, like every append.
std::optional<QString> append_event_log_or_warning(std::string_view action, std::string_view game_key,
                                                   const Json& details);

} // namespace morvane
