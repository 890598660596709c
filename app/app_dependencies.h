// Everything the window takes from outside: the dialogs, the desktop shell, the Steam scan, where its
// resource files are and the release endpoints. Tests replace any of them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/desktop_shell.h"
#include "app/platform/dialogs.h"
#include "core/catalogue.h"
#include "steam/detected_paths.h"

class QWidget;

namespace morvane {

struct AppDependencies {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<DesktopShell> shell;
    // Runs on the UI thread at start-up and on a worker for "Detect Game Folders"; must not throw.
    std::function<DetectedPaths()> scan_games;
    // The folder that holds header.png and the window icon.
    std::filesystem::path resource_dir;
    // The Linux launcher that started the program, which players run: the Steam launch option names it.
    std::optional<std::filesystem::path> launcher_path;
    std::string nightly_api_url = std::string(API_URL);
    std::string fennick_releases_url = std::string(FENNICK_RELEASES_API_URL);
};

// The "resources" folder beside the executable when it exists (what the build, the Linux bundle and the
// Windows package produce), else "../../share/morvane-nightly-updater" from it (the installed Linux
// layout), otherwise the current working directory made absolute.
std::filesystem::path default_resource_directory();

// The real dialogs owned by `main_window`, the platform's shell, the machine's Steam scan and the
// catalogue's endpoints.
AppDependencies default_app_dependencies(QWidget* main_window);

} // namespace morvane
