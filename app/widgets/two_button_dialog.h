// The window's own modal question with two named buttons: the accepting one (accent) at the left and
// the declining one beside it, which opens focused. Closing its window counts as declining. It has a
// fixed size and stays in front of the main window that owns it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace morvane {

class TwoButtonDialog : public QDialog {
public:
    TwoButtonDialog(QWidget* owner, const QString& text, const QString& accept_text, const QString& decline_text);

    QLabel* message() const { return message_; }
    QPushButton* accept_button() const { return accept_button_; }
    QPushButton* decline_button() const { return decline_button_; }

private:
    QLabel* message_;
    QPushButton* accept_button_;
    QPushButton* decline_button_;
};

} // namespace morvane
