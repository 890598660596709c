// The real dialogs: Qt message boxes, the two-button dialog and the folder chooser, owned by the main
// window.
#pragma once

#include "app/platform/dialogs.h"

class QWidget;

namespace morvane {

class QtDialogs : public Dialogs {
public:
    // `owner` is the main window, which each box stays in front of; it must outlive this object.
    explicit QtDialogs(QWidget* owner) : owner_(owner) {}

    void show_info(const QString& text) override;
    void show_error(const QString& text) override;
    bool ask_yes_no(const QString& text) override;
    std::optional<int> ask_choice(const QString& text, const QStringList& answers) override;
    bool ask_two_buttons(const QString& text, const QString& accept_text, const QString& decline_text) override;
    std::optional<std::filesystem::path> choose_folder(const QString& title) override;

private:
    QWidget* owner_;
};

} // namespace morvane
