/*
 * Implements the dialogs with Qt's static message-box helpers and its folder chooser. Each box is
 * titled with APP_TITLE and parented to owner_, so it stays modal over the main window.
 */
#include "app/qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/text_conversion.h"
#include "core/catalogue.h"

namespace morvane {

void QtDialogs::show_info(const QString& text)
{
    QMessageBox::information(owner_, to_qstring(APP_TITLE), text);
}

void QtDialogs::show_error(const QString& text)
{
    QMessageBox::critical(owner_, to_qstring(APP_TITLE), text);
}

bool QtDialogs::ask_yes_no(const QString& text)
{
    return QMessageBox::question(owner_, to_qstring(APP_TITLE), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::filesystem::path> QtDialogs::choose_folder(const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(owner_, title);
    // getExistingDirectory returns an empty string when the user cancels, and that becomes none.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return to_path(folder);
}

} // namespace morvane
