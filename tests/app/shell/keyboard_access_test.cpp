// The window for keyboard users and assistive tools: every control has a name that says what it does
// and begins with what it shows, the focus always shows, Enter and Space press a focused button, a
// question opens on its safe answer, Tab leaves the activity log, and a folder field shows its whole
// path on hover.
#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/platform/qt_dialogs.h"
#include "app/widgets/theme.h"
#include "tests/app/support/test_window.h"

using namespace morvane;
using namespace morvane::testing;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface != nullptr ? interface->text(QAccessible::Name) : QString();
}

// Every control a user acts on: buttons, entry fields and text areas.
QList<QWidget*> controls_in(QWidget* parent)
{
    QList<QWidget*> controls;
    for (QWidget* widget : parent->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
            (widget->inherits("QAbstractScrollArea") && widget->focusPolicy() != Qt::NoFocus)) {
            controls << widget;
        }
    }
    return controls;
}

bool is_field(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) != nullptr ||
           (widget->inherits("QAbstractScrollArea") && widget->focusPolicy() != Qt::NoFocus);
}

// What a button, label or field shows as its label, as a speech-input user would say it: a button's or
// label's own text, a field's label (the one whose buddy it is); without mnemonic marks or a closing
// ellipsis. None for a field that no label names.
std::optional<QString> visible_label(QWidget* widget)
{
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else {
        const QList<QLabel*> labels = widget->window()->findChildren<QLabel*>();
        const auto names =
            std::find_if(labels.begin(), labels.end(), [&](QLabel* label) { return label->buddy() == widget; });
        if (names == labels.end()) {
            return std::nullopt;
        }
        text = (*names)->text();
    }
    text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    return text.simplified();
}

int pixels_of(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
        }
    }
    return count;
}

int changed_pixels(const QImage& before, const QImage& after)
{
    int count = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            count += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

void show_active(TestWindow& window)
{
    window.root.show();
    window.root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
}

} // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT

private slots:
    void every_control_has_an_accessible_name()
    {
        TestWindow window;
        const QList<QWidget*> controls = controls_in(&window.root);
        QVERIFY(controls.size() > 30);
        for (QWidget* control : controls) {
            QVERIFY2(!accessible_name(control).trimmed().isEmpty(), control->metaObject()->className());
        }
        // Within one tab, no two controls of the games table sound alike: each names its game.
        QStringList names;
        for (QWidget* control : controls_in(window.app->page.nightly_tab)) {
            names << accessible_name(control);
        }
        QCOMPARE(names.removeDuplicates(), 0);
    }

    // A speech-input user says what they see ("Label in Name"), and a screen-reader user hears what a
    // label shows: every button, field and label of both tabs has an accessible name that begins with
    // its visible label, more words may follow. So a label with a name of its own still shows its text.
    void accessible_names_begin_with_the_visible_label()
    {
        TestWindow window;
        int walked = 0;
        for (QWidget* tab : {window.app->page.nightly_tab, window.app->page.fennick_tab}) {
            for (QWidget* widget : tab->findChildren<QWidget*>()) {
                if (qobject_cast<QAbstractButton*>(widget) == nullptr && qobject_cast<QLabel*>(widget) == nullptr &&
                    !is_field(widget)) {
                    continue;
                }
                const QString name = accessible_name(widget).simplified();
                const std::optional<QString> label = visible_label(widget);
                const QString shown = QStringLiteral("%1 named \"%2\"").arg(widget->metaObject()->className(), name);
                QVERIFY2(label.has_value(), qPrintable(shown + " has no label whose buddy it is"));
                QVERIFY2(name.startsWith(*label, Qt::CaseInsensitive),
                         qPrintable(shown + " does not begin with \"" + *label + "\""));
                ++walked;
            }
        }
        QVERIFY(walked > 60);
    }

    void questions_open_on_their_safe_answer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("focused");
        QTest::newRow("yes/no question") << "yes_no"
                                         << "No";
        QTest::newRow("choice") << "choice"
                                << "Keep Open";
    }

    // A stray Enter answers what the question opens on: the answer that changes nothing.
    void questions_open_on_their_safe_answer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, focused);
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString focused_text;
        QTimer::singleShot(0, &owner, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QWidget* focus = box != nullptr ? box->focusWidget() : nullptr;
            if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
                focused_text = button->text().remove('&');
            }
            if (box != nullptr) {
                QTest::keyClick(focus != nullptr ? focus : box, Qt::Key_Return);
            }
        });

        if (kind == "yes_no") {
            QVERIFY(!dialogs.ask_yes_no(QStringLiteral("Continue?")));
        } else {
            const std::optional<int> answer = dialogs.ask_choice(
                QStringLiteral("Close?"), {QStringLiteral("Close When Finished"), QStringLiteral("Keep Open")});
            QCOMPARE(answer, std::optional<int>(1));
        }
        QCOMPARE(focused_text, focused);
    }

    void game_row_names_say_what_they_act_on_data()
    {
        QTest::addColumn<QString>("key");
        for (const std::string_view key : GAME_KEYS) {
            QTest::newRow(key.data()) << to_qstring(key);
        }
    }

    void game_row_names_say_what_they_act_on()
    {
        QFETCH(QString, key);
        TestWindow window;
        App& app = *window.app;
        const std::string game = key.toStdString();
        QCOMPARE(accessible_name(*app.games.install_buttons.find(game)), "Install " + key);
        QCOMPARE(accessible_name(*app.games.restore_buttons.find(game)), "Restore " + key);
        QCOMPARE(accessible_name(*app.games.open_buttons.find(game)), "Open the " + key + " folder");
        auto* browse = window.root.findChild<QPushButton*>("browse_button_" + key);
        QVERIFY(browse != nullptr);
        QCOMPARE(accessible_name(browse), "Browse for the " + key + " folder");
        auto* entry = window.root.findChild<QLineEdit*>("folder_entry_" + key);
        QVERIFY(entry != nullptr);
        QCOMPARE(accessible_name(entry), key + " folder");
    }

    void folder_field_shows_its_whole_path_on_hover()
    {
        const auto folder = normalize_path("/games/SteamLibrary/steamapps/common/RESIDENT EVIL 2  BIOHAZARD RE2");
        TestWindow window(scan_finding({{"RE2", folder}}));
        auto* entry = window.root.findChild<QLineEdit*>("folder_entry_RE2");
        QCOMPARE(entry->toolTip(), path_to_qstring(folder));
        QCOMPARE(entry->cursorPosition(), 0);
        entry->setText(QStringLiteral("/typed/by/hand"));
        QCOMPARE(entry->toolTip(), QStringLiteral("/typed/by/hand"));
    }

    void enter_and_space_press_a_focused_button_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Space") << Qt::Key_Space;
    }

    void enter_and_space_press_a_focused_button()
    {
        QFETCH(Qt::Key, key);
        TestWindow window;
        show_active(window);
        QPushButton* button = window.app->page.release_page_button;
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, key);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(window.dialogs->calls.size(), std::size_t{1}); // the command ran, once
    }

    // The window opens with the page holding the focus: no ring shows until Tab reaches a control.
    void opens_with_no_control_focused()
    {
        TestWindow window;
        show_active(window);
        QCOMPARE(QApplication::focusWidget(), window.app->page.main_canvas);
        QTest::keyClick(window.app->page.main_canvas, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.app->page.detect_button);
    }

    void tab_moves_out_of_the_activity_log()
    {
        TestWindow window;
        show_active(window);
        QPlainTextEdit* log = window.app->page.output;
        window.app->log(QStringLiteral("a line"));
        log->setFocus(Qt::TabFocusReason);
        QVERIFY(log->hasFocus());
        QTest::keyClick(log, Qt::Key_Tab);
        QVERIFY(!log->hasFocus());
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(log->toPlainText(), QStringLiteral("a line\n"));
    }

    // Every control Tab reaches changes its look when the focus arrives, with a ring in the accent.
    void focus_shows_on_every_control_tab_reaches()
    {
        const auto folder = normalize_path("/games/RE2");
        TestWindow window(scan_finding({{"RE2", folder}}));
        show_active(window);
        const QColor accent = theme_color("accent");
        int visited = 0;
        for (QWidget* control = window.root.nextInFocusChain(); control != &window.root;
             control = control->nextInFocusChain()) {
            if (!control->isVisible() || !control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            // The log draws no frame of its own: its ring is the card around it.
            QWidget* drawn = control == window.app->page.output ? control->parentWidget() : control;
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            const QImage before = drawn->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QVERIFY(control->hasFocus());
            const QImage after = drawn->grab().toImage();
            const QString name =
                QStringLiteral("%1 \"%2\"").arg(control->metaObject()->className(), accessible_name(control));
            QVERIFY2(changed_pixels(before, after) >= 100, qPrintable(name));
            QVERIFY2(pixels_of(after, accent) >= 100, qPrintable(name));
            ++visited;
        }
        QVERIFY(visited > 10);
    }
};

QTEST_MAIN(KeyboardAccessTest)
#include "keyboard_access_test.moc"
