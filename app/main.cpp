// The program: a command of the command line, or, without one, the updater's window on a plain
// top-level widget until the user closes it. The command line is read before Qt starts, so commands
// need no display.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>
#include <QWidget>

#include "app/app.h"
#include "app/platform/error_stream.h"
#include "app/shell/single_instance.h"
#include "cli/cli_main.h"
#include "core/fs/process_folders.h"
#include "launcher/launcher_link.h"

int main(int argc, char* argv[])
{
    // First, so that nothing the program starts inherits what its launcher set for it alone.
    const morvane::LauncherLink launcher = morvane::take_launcher_link();
    morvane::route_standard_error();
    if (const std::optional<int> exit_status = morvane::run_command_line(argc, argv, launcher)) {
        return *exit_status;
    }
    // Qt would take options of its own (a style, a style sheet, a platform) from the command line; the
    // window has none, so Qt is shown only the program's name.
    static char program_name[] = "morvane-nightly-updater";
    char* qt_argv[] = {argc > 0 ? argv[0] : program_name, nullptr};
    int qt_argc = 1;
    QApplication application(qt_argc, qt_argv);
    QApplication::setApplicationName(QStringLiteral("morvane-nightly-updater"));
    QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // Ties the window to its desktop entry, which gives it its icon on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(MORVANE_APP_ID));

    int exit_code = 0;
    std::shared_ptr<const morvane::WorkerCount> workers;
    {
        QWidget main_window;
        // A second updater on the same working folder would overwrite this one's state file.
        const auto working_folder = morvane::working_folder();
        const auto claim = morvane::claim_working_folder(working_folder);
        if (!claim.failure.empty()) {
            std::cerr << morvane::running_without_lock_sentence(claim) << '\n';
        }
        auto dependencies = morvane::default_app_dependencies(&main_window);
        dependencies.launcher_path = launcher.launcher_path;
        if (claim.already_running) {
            dependencies.dialogs->show_error(morvane::already_running_message(working_folder));
            return 1;
        }
        morvane::App app(&main_window, std::move(dependencies));
        workers = app.worker_count();
        main_window.show();
        exit_code = QApplication::exec();
    } // the App waits here for running installs and restores
    if (workers->running() > 0) {
        // A release check or scan still waits on the network. It is abandoned: the process leaves at
        // once, without the exit handlers and static destructors its thread may still be using.
        std::fflush(nullptr);
        std::quick_exit(exit_code);
    }
    return exit_code;
}
