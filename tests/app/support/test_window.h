// The real window for one test, in a temporary working folder so no state file lands elsewhere, with
// scripted dialogs, a scripted Steam scan and a resource folder (by default an empty one).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "app/app.h"
#include "tests/app/support/scripted_dialogs.h"

namespace morvane::testing {

class TestWindow {
public:
    // `customise` may change the dependencies before the window is built (the release endpoints, say).
    explicit TestWindow(DetectedPaths startup_scan = {}, std::optional<std::filesystem::path> resource_dir = {},
                        const std::function<void(AppDependencies&)>& customise = {})
        : previous_directory_(QDir::currentPath())
    {
        QDir::setCurrent(workdir_.path());
        scan = [startup_scan] { return startup_scan; };

        AppDependencies dependencies;
        dependencies.dialogs = dialogs;
        dependencies.shell = dialogs;
        dependencies.scan_games = [this] { return scan(); };
        dependencies.resource_dir = resource_dir.value_or(workdir() / "resources");
        if (customise) {
            customise(dependencies);
        }
        app = std::make_unique<App>(&root, std::move(dependencies));
    }

    ~TestWindow()
    {
        app.reset();
        QDir::setCurrent(previous_directory_);
    }

    std::filesystem::path workdir() const { return to_path(workdir_.path()); }

    // Makes a folder below the working folder and returns its normalised path.
    std::filesystem::path make_folder(const std::filesystem::path& relative) const
    {
        std::filesystem::create_directories(workdir() / relative);
        return normalize_path(workdir() / relative);
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // What the Steam scan returns; replace it before pressing "Detect Game Folders".
    std::function<DetectedPaths()> scan;
    QWidget root;
    std::unique_ptr<App> app;

private:
    QString previous_directory_;
    QTemporaryDir workdir_;
};

// A scan result in catalogue order: the given games with their folders, every other game none.
inline DetectedPaths scan_finding(const std::vector<std::pair<std::string, std::filesystem::path>>& found)
{
    DetectedPaths result;
    for (const std::string_view key : GAME_KEYS) {
        std::optional<std::filesystem::path> folder;
        for (const auto& [found_key, found_folder] : found) {
            if (found_key == key) {
                folder = found_folder;
            }
        }
        result.emplace_back(std::string(key), folder);
    }
    return result;
}

} // namespace morvane::testing
