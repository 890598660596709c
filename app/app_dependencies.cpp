#include "app/app_dependencies.h"

#include <QCoreApplication>

#include "app/qt_dialogs.h"
#include "app/text_conversion.h"
#include "core/paths.h"
#include "steam/steam_scan.h"

namespace morvane {

std::filesystem::path default_resource_directory()
{
    const auto beside_executable = to_path(QCoreApplication::applicationDirPath()) / "resources";
    std::error_code error;
    if (std::filesystem::is_directory(beside_executable, error)) {
        return normalize_path(beside_executable);
    }
    return normalize_path(std::filesystem::current_path(error));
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
