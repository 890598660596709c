// The window's modal questions and messages, behind one interface so tests can script the answers.
// Every box is titled with the application's title.
#pragma once

#include <filesystem>
#include <optional>

#include <QString>
#include <QStringList>

namespace morvane {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void show_info(const QString& text) = 0;
    virtual void show_error(const QString& text) = 0;
    // True when the user answers "Yes". "No" opens focused.
    virtual bool ask_yes_no(const QString& text) = 0;
    // The index of the answer the user picks among `answers` (button texts, the last one the answer
    // that changes nothing, which opens focused), or none when the box is closed without an answer.
    virtual std::optional<int> ask_choice(const QString& text, const QStringList& answers) = 0;
    // A question with two named buttons: true for the accepting one; the declining one, which opens
    // focused, and closing the dialog's window give false.
    virtual bool ask_two_buttons(const QString& text, const QString& accept_text, const QString& decline_text) = 0;
    // The chosen folder, or none when the user cancels.
    virtual std::optional<std::filesystem::path> choose_folder(const QString& title) = 0;
};

} // namespace morvane
