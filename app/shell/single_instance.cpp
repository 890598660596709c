/*
 * Builds the text shown when another updater already runs from the same folder, naming that folder
 * for the player.
 */
#include "app/shell/single_instance.h"

#include "app/widgets/text_conversion.h"

namespace morvane {

QString already_running_message(const std::filesystem::path& folder)
{
    return QStringLiteral("Morvane Nightly Updater is already running from this folder:\n\n%1\n\nSwitch to its "
                          "window, or close it before starting the updater here again.")
        .arg(path_to_qstring(folder));
}

} // namespace morvane
