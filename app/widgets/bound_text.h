// A text value shown by one or more widgets: setting it updates every bound label and entry at once,
// and typing into a bound entry changes it.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;

namespace morvane {

class BoundText : public QObject {
    Q_OBJECT

public:
    explicit BoundText(QString initial, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    void set(const QString& value);

    // The widget shows the value from now on; an entry also writes what is typed back into it.
    void bind(QLabel* label);
    void bind(QLineEdit* entry);

signals:
    void changed(const QString& value);

private:
    QString value_;
};

} // namespace morvane
