// The window's look applied at start-up: the theme over the whole application, the root's background
// and the window icon.
#include <future>

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include "app/app.h"
#include "app/widgets/theme.h"
#include "core/catalogue.h"

namespace morvane {

void App::start_loading_font_database()
{
    font_database_loading = std::async(std::launch::async, [] { QFontDatabase::families(); });
}

void App::configure_style()
{
    root->setAutoFillBackground(true);
    QPalette root_palette = root->palette();
    root_palette.setColor(QPalette::Window, theme_color("bg"));
    root->setPalette(root_palette);
    page.style = apply_application_theme();
}

void App::apply_icon()
{
    if (auto icon = window_icon_from_file(resource_path(std::string(APP_ICON)))) {
        root->setWindowIcon(*icon);
    }
}

} // namespace morvane
