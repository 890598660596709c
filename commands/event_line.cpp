/*
 * Wraps append_event_log so that any std::exception it throws becomes a warning sentence carrying
 * the exception's message, while success returns nothing.
 */
#include "commands/event_line.h"

#include <exception>

#include "core/records/event_log.h"

namespace morvane {

std::optional<std::string> append_event_line_or_warning(std::string_view action, std::string_view game_key,
                                                        const Json& details)
{
    try {
        append_event_log(action, game_key, details);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string("Warning: the event log could not be written: ") + error.what();
    }
}

} // namespace morvane
