// The program: the updater's window on a plain top-level widget, until the user closes it.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QWidget>

#include "app/app.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    int exit_code = 0;
    std::shared_ptr<const morvane::WorkerCount> workers;
    {
        QWidget main_window;
        morvane::App app(&main_window, morvane::default_app_dependencies(&main_window));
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
