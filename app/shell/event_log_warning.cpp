/*
 * Turns the text-based warning from the event-line append into a QString for the activity log; a
 * written line yields no value.
 */
#include "app/shell/event_log_warning.h"

#include "app/widgets/text_conversion.h"
#include "commands/event_line.h"

namespace morvane {

std::optional<QString> append_event_log_or_warning(std::string_view action, std::string_view game_key,
                                                   const Json& details)
{
    // A returned warning means the line was not written.
    if (const std::optional<std::string> warning = append_event_line_or_warning(action, game_key, details)) {
        return to_qstring(*warning);
    }
    return std::nullopt;
}

} // namespace morvane
