#include "app/platform/qt_dialogs.h"

#include <algorithm>
#include <vector>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/widgets/text_conversion.h"
#include "app/widgets/two_button_dialog.h"
#include "core/catalogue.h"

namespace morvane {
namespace {

// A modal box titled with the program's title whose text is plain text: messages carry release
// names, paths and error texts from outside, which must never be read as markup.
int run_message_box(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, to_qstring(APP_TITLE), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return box.exec();
}

} // namespace

void QtDialogs::show_info(const QString& text)
{
    run_message_box(owner_, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::show_error(const QString& text)
{
    run_message_box(owner_, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::ask_yes_no(const QString& text)
{
    // "No" opens focused: every question asks before a change, which a stray Enter must never make.
    return run_message_box(owner_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<int> QtDialogs::ask_choice(const QString& text, const QStringList& answers)
{
    QMessageBox box(QMessageBox::Question, to_qstring(APP_TITLE), text, QMessageBox::NoButton, owner_);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
        // The last answer is the one that changes nothing: it opens focused and answers Escape as well.
        box.setDefaultButton(static_cast<QPushButton*>(buttons.back()));
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    const auto picked = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    if (picked == buttons.end()) {
        return std::nullopt;
    }
    return static_cast<int>(picked - buttons.begin());
}

bool QtDialogs::ask_two_buttons(const QString& text, const QString& accept_text, const QString& decline_text)
{
    TwoButtonDialog dialog(owner_, text, accept_text, decline_text);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::filesystem::path> QtDialogs::choose_folder(const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(owner_, title);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return to_path(folder);
}

} // namespace morvane
