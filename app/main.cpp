// The program: the updater's window on a plain top-level widget, until the user closes it.
#include <QApplication>
#include <QWidget>

#include "app/app.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget main_window;
    morvane::App app(&main_window, morvane::default_app_dependencies(&main_window));
    main_window.show();
    return QApplication::exec();
}
