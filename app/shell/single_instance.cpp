#include "app/shell/single_instance.h"

#include <iostream>

#include "app/widgets/text_conversion.h"
#include "core/paths.h"

namespace morvane {

WorkingFolderClaim claim_working_folder(const std::filesystem::path& folder)
{
    WorkingFolderClaim claim;
    try {
        if (auto lock = FileLock::try_lock(folder / path_from_utf8(WORKING_FOLDER_LOCK_FILE))) {
            claim.lock.emplace(std::move(*lock));
        } else {
            claim.already_running = true;
        }
    } catch (const std::exception& error) {
        std::cerr << "Running without the working folder's lock: " << error.what() << '\n';
    }
    return claim;
}

QString already_running_message(const std::filesystem::path& folder)
{
    return QStringLiteral("Morvane Nightly Updater is already running from this folder:\n\n%1\n\nSwitch to its "
                          "window, or close it before starting the updater here again.")
        .arg(path_to_qstring(folder));
}

} // namespace morvane
