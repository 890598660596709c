#include "app/widgets/bound_text.h"

#include <QLabel>
#include <QLineEdit>

namespace morvane {

BoundText::BoundText(QString initial, QObject* parent) : QObject(parent), value_(std::move(initial)) {}

void BoundText::set(const QString& value)
{
    if (value == value_) {
        return;
    }
    value_ = value;
    emit changed(value_);
}

void BoundText::bind(QLabel* label)
{
    label->setTextFormat(Qt::PlainText); // the values hold texts from the network and file names
    label->setText(value_);
    connect(this, &BoundText::changed, label, &QLabel::setText);
}

void BoundText::bind(QLineEdit* entry)
{
    entry->setText(value_);
    entry->setCursorPosition(0);
    // Only a differing text is written back, so the entry being typed into keeps its cursor.
    connect(this, &BoundText::changed, entry, [entry](const QString& value) {
        if (entry->text() != value) {
            entry->setText(value);
            entry->setCursorPosition(0); // a long folder shows from its start, as it reads
        }
    });
    connect(entry, &QLineEdit::textChanged, this, &BoundText::set);
}

} // namespace morvane
