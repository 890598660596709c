/*
 * Builds the modal two-button question: a plain-text message wrapped at a fixed width sits above a
 * row of the accepting and declining buttons, all on the panel colour. The layout fixes the
 * dialog's size to its contents, and each button ends the dialog through accept() or reject().
 */
#include "app/widgets/two_button_dialog.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/text_conversion.h"
#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"
#include "core/catalogue.h"

namespace morvane {
namespace {

constexpr int PADDING = 18;
constexpr int MESSAGE_WRAP = 460;
constexpr int SPACE_ABOVE_BUTTONS = 16;
constexpr int BUTTON_SPACING = 8;

} // namespace

TwoButtonDialog::TwoButtonDialog(QWidget* owner, const QString& text, const QString& accept_text,
                                 const QString& decline_text)
    : QDialog(owner)
{
    setWindowTitle(to_qstring(APP_TITLE));
    setModal(true);
    // Without auto-fill the Window colour set below would not be painted behind the children.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme_color("panel"));
    setPalette(colors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    // With zero spacing, the only gap between message and buttons is SPACE_ABOVE_BUTTONS.
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize); // neither direction can be resized

    message_ = make_label(this, text, body_font(), theme_color("text"), MESSAGE_WRAP);
    message_->setTextFormat(Qt::PlainText);
    layout->addWidget(message_, 0, Qt::AlignLeft);
    layout->addSpacing(SPACE_ABOVE_BUTTONS);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(BUTTON_SPACING);
    accept_button_ = make_button(this, accept_text, ACCENT_BUTTON);
    decline_button_ = make_button(this, decline_text, ALT_BUTTON);
    buttons->addWidget(accept_button_);
    buttons->addWidget(decline_button_);
    // The stretch after the buttons keeps both at the left at their own widths instead of sharing
    // the row.
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The declining button opens focused and answers Enter, so a stray key press never accepts; Tab
    // moves to the accepting button, which then answers Enter.
    decline_button_->setDefault(true);
    decline_button_->setFocus();

    // exec() then returns QDialog::Accepted for the accepting button and QDialog::Rejected for the
    // declining one.
    connect(accept_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(decline_button_, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace morvane
