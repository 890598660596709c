#include "app/shell/event_log_warning.h"

#include <exception>

#include "app/widgets/text_conversion.h"
#include "core/records/event_log.h"

namespace morvane {

std::optional<QString> append_event_log_or_warning(std::string_view action, std::string_view game_key,
                                                   const Json& details)
{
    try {
        append_event_log(action, game_key, details);
        return std::nullopt;
    } catch (const std::exception& error) {
        return QStringLiteral("Warning: the event log could not be written: %1").arg(to_qstring(error.what()));
    }
}

} // namespace morvane
