#include "app/app_dependencies.h"

#include <QCoreApplication>

#include "app/platform/qt_dialogs.h"
#include "app/widgets/text_conversion.h"
#include "core/fs/entry_status.h"
#include "core/fs/process_folders.h"
#include "core/paths.h"
#include "steam/steam_scan.h"

namespace morvane {

std::filesystem::path default_resource_directory()
{
    const auto program_dir = to_path(QCoreApplication::applicationDirPath());
    // Beside the program as the build, the Linux bundle and the Windows package lay it out; under share/
    // as installed on Linux (libexec/morvane-nightly-updater/morvane-nightly-updater,
    // share/morvane-nightly-updater/).
    for (const auto& candidate :
         {program_dir / "resources", program_dir / ".." / ".." / "share" / "morvane-nightly-updater"}) {
        std::error_code error;
        if (is_folder(candidate, error)) {
            return normalize_path(candidate);
        }
    }
    std::error_code error;
    return normalize_path(working_folder(error));
}

AppDependencies default_app_dependencies(QWidget* main_window)
{
    AppDependencies dependencies;
    dependencies.dialogs = std::make_shared<QtDialogs>(main_window);
    dependencies.shell = make_desktop_shell();
    dependencies.scan_games = [environment = platform_steam_environment()] { return detect_all_games(environment); };
    dependencies.resource_dir = default_resource_directory();
    return dependencies;
}

} // namespace morvane
