// The limiter's gate in front of both release checks.
#include "app/app.h"
#include "app/widgets/text_conversion.h"
#include "commands/nightly_check.h"
#include "core/records/check_limiter.h"

namespace morvane {

// Returns false, after telling the player how long to wait, while the limiter still blocks checks
// recorded under history_key; zero remaining seconds lets the check proceed.
bool App::allow_release_check(std::string_view history_key, const QString& checked_site)
{
    long wait_seconds = 0;
    {
        // The state is read under state_lock, which is released before the dialog opens.
        std::lock_guard lock(records.state_lock);
        wait_seconds = get_release_check_remaining_seconds(records.state, history_key);
    }
    if (wait_seconds > 0) {
        dependencies.dialogs->show_info(
            to_qstring(release_check_wait_sentence(checked_site.toStdString(), wait_seconds)));
        return false;
    }
    return true;
}

} // namespace morvane
