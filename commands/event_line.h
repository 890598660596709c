// The event line of a command that has already worked: a line that cannot be written must not turn the
// success into a failure, so its failure comes back as a warning to show beside the success.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

// Appends the event line (see append_event_log). Returns the warning when the line could not be
// written, or none when it was.
std::optional<std::string> append_event_line_or_warning(std::string_view action, std::string_view game_key,
                                                        const Json& details);

} // namespace morvane
