// The renderer tab's layout and folder row, its restore rule, and "Check FN-Upscaler GitHub" with its
// warning, also through the real two-button dialog.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/platform/qt_dialogs.h"
#include "app/widgets/theme.h"
#include "app/widgets/two_button_dialog.h"
#include "tests/app/support/test_window.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// The call the scripted dialogs should record for the warning: the warning text, a blank line,
// then the accept and decline button texts joined by " / ".
const QString WARNING_CALL = to_qstring(FN_UPSCALER_WARNING) + "\n\nOK, I Understand / Cancel";

// Collects the text of every QLabel anywhere below parent, because findChildren searches
// recursively. Callers only test membership, so neither order nor extra labels matter.
QStringList label_texts(QWidget* parent)
{
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    // Returns an empty name when Qt gives no accessibility interface, so the non-empty checks fail
    // instead of dereferencing null.
    return interface != nullptr ? interface->text(QAccessible::Name) : QString();
}

QLineEdit* games_row_entry(TestWindow& window)
{
    // The games table's RE9 folder field, found by object name. Callers dereference the result, so
    // a renamed field fails the test with a crash rather than a message.
    return window.root.findChild<QLineEdit*>(QStringLiteral("folder_entry_RE9"));
}

void retype(QLineEdit* entry, const QString& text)
{
    // Clears the field, then sends real key clicks, so the entry gets its text the way a user's
    // typing would deliver it rather than through setText.
    entry->clear();
    QTest::keyClicks(entry, text);
}

// Runs `action` on the two-button dialog as soon as it is open.
void when_dialog_opens(const std::function<void(TwoButtonDialog*)>& action)
{
    // The two-button dialog runs modally, so the code that opens it blocks. This timer fires from
    // the dialog's event loop; if no TwoButtonDialog is active yet, it re-arms itself and polls
    // again 10 ms later.
    QTimer::singleShot(10, [action] {
        if (auto* dialog = dynamic_cast<TwoButtonDialog*>(QApplication::activeModalWidget())) {
            action(dialog);
        } else {
            when_dialog_opens(action);
        }
    });
}

// A key as the keyboard sends it: to the window's focused widget.
void press(QWidget* window, Qt::Key key)
{
    QWidget* focused = window->focusWidget();
    // Falls back to the window itself when nothing inside has focus, so the key is still
    // delivered.
    QTest::keyClick(focused != nullptr ? focused : window, key);
}

} // namespace

class RendererTabTest : public QObject {
    Q_OBJECT

private slots:
    // Keeps the event loop alive when a test closes its last window or dialog.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void the_tab_shows_the_notes_hotkeys_and_controls()
    {
        TestWindow window;
        App& app = *window.app;

        // Only membership is checked, so the tab may hold more labels than listed, in any order.
        const QStringList texts = label_texts(app.page.fennick_tab);
        for (const QString& expected :
             {QStringLiteral("Fennick Renderer (RE9)"),
              QStringLiteral("Connects you to Fennick's GitHub page and allows you to check for the latest release, "
                             "update your game, and restore back to the original renderer if you need or want to."),
              QStringLiteral("Fennick's Renderer Notes"), QStringLiteral("Fennick Controls"),
              QStringLiteral("\u2022 Keypad 7: Toggle between the AFW rendering method and the default Sequential "
                             "Frames rendering method."),
              QStringLiteral("\u2022 Keypad 4: Toggle DLSS wobbling fix."),
              QStringLiteral("\u2022 Keypad 6: Toggle AFW Debug View. When enabled, moving objects will show color "
                             "tints."),
              QStringLiteral("\u2022 Keypad *: Toggle sharpening."),
              QStringLiteral("\u2022 Keypad +/-: Increase or decrease sharpness by 0.05."),
              QStringLiteral("RE9 Root Folder"), QStringLiteral("Status"), QStringLiteral("Not checked yet")}) {
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        }
        // findChild returns the first group box under the tab, and its title is what the player
        // sees over the hotkey list.
        QCOMPARE(app.page.fennick_tab->findChild<QGroupBox*>()->title(), QStringLiteral("RE9 Fennick Controls"));

        const QString notes = app.renderer.fennick_notes->toPlainText();
        const QStringList paragraphs = notes.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs[0],
                 QStringLiteral("Turn off Hair Strands, as it can cause a ghosting effect around hair."));
        QVERIFY(paragraphs[2].startsWith(QStringLiteral("Aim for 90 FPS, not 72. AFW works better at 90, and if you "
                                                        "were already around 45\u201350 FPS before using it")));
        QVERIFY(paragraphs[3].endsWith(QStringLiteral("closer to true 90 FPS.")));
        QVERIFY(!notes.contains(QStringLiteral("\n\n\n")));
        // The notes take no typing, pasting or deletion.
        app.renderer.fennick_notes->setFocus();
        QTest::keyClicks(app.renderer.fennick_notes, QStringLiteral("x"));
        QTest::keyClick(app.renderer.fennick_notes, Qt::Key_Backspace);
        QTest::keySequence(app.renderer.fennick_notes, QKeySequence::Paste);
        // The text captured before the key presses must be unchanged, so any typed, deleted or
        // pasted character fails here.
        QCOMPARE(app.renderer.fennick_notes->toPlainText(), notes);

        // One row per button: its text, its theme role property, and whether it is enabled before
        // any release check or folder exists. That is why install and restore start disabled.
        struct Expected {
            QPushButton* button;
            QString text;
            const char* role;
            bool enabled;
        };
        for (const auto& [button, text, role, enabled] : {
                 Expected{app.renderer.fennick_check_button, "Check Fennick Release", ACCENT_BUTTON, true},
                 Expected{app.renderer.fennick_install_button, "Install / Update Fennick", ACCENT_BUTTON, false},
                 Expected{app.renderer.fennick_restore_button, "Restore Original Renderer", ALT_BUTTON, false},
                 Expected{app.renderer.fennick_page_button, "Open Fennick Release Page", ALT_BUTTON, true},
                 Expected{app.renderer.fennick_browse_button, "Browse...", ALT_BUTTON, true},
                 Expected{app.renderer.fennick_open_button, "Open", ALT_BUTTON, true},
             }) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->property(ROLE_PROPERTY).toString(), QString::fromLatin1(role));
            QCOMPARE(button->isEnabled(), enabled);
            QVERIFY2(!accessible_name(button).isEmpty(), qPrintable(text));
        }
        QCOMPARE(accessible_name(app.renderer.fennick_install_button),
                 QStringLiteral("Install / Update Fennick in RE9"));
        QCOMPARE(accessible_name(app.renderer.fennick_path_entry), QStringLiteral("RE9 Root Folder"));
    }

    void the_re9_folder_is_one_value_in_both_tabs()
    {
        TestWindow window;
        App& app = *window.app;
        const auto re9 = window.make_folder("games/RE9");
        write_file(re9 / "Backup" / "Morvane-Updater" / "RE9-Fennick" / "manifest.json", R"({"game": "RE9"})");
        // The renderer tab's path value equals the games table's RE9 entry, and edits in one entry
        // appear in the other.
        QCOMPARE(app.renderer.fennick_path_var, *app.games.game_path_vars.find("RE9"));

        // Typing in either entry shows in the other at once, and changes no button by itself.
        retype(app.renderer.fennick_path_entry, path_to_qstring(re9));
        QCOMPARE(games_row_entry(window)->text(), path_to_qstring(re9));
        // The app resolves the RE9 root from the typed text at once, without any button press.
        QCOMPARE(app.get_game_root_for_game("RE9"), std::optional(re9));
        QVERIFY(!app.renderer.fennick_restore_button->isEnabled());
        retype(games_row_entry(window), QStringLiteral("elsewhere"));
        QCOMPARE(app.renderer.fennick_path_entry->text(), QStringLiteral("elsewhere"));

        // "Browse..." on this tab stores the chosen folder normalised and applies every rule.
        window.dialogs->folder_answers.push_back(re9 / "Backup" / "..");
        app.renderer.fennick_browse_button->click();
        // calls.back() is the most recent dialog request: the folder chooser, with RE9 in its
        // title.
        QCOMPARE(window.dialogs->calls.back(), ScriptedDialogs::Call({"choose_folder", "Select RE9 root folder"}));
        QCOMPARE(app.renderer.fennick_path_entry->text(), path_to_qstring(re9));
        QCOMPARE(games_row_entry(window)->text(), path_to_qstring(re9));
        QVERIFY(app.renderer.fennick_restore_button->isEnabled());
        QVERIFY((*app.games.open_buttons.find("RE9"))->isEnabled());

        // So does the games table's own "Browse..." for RE9.
        const auto other = window.make_folder("games/other");
        window.dialogs->folder_answers.push_back(other);
        // The games table's own Browse for RE9 picks a folder with no manifest, so restore turns
        // off on the renderer tab too.
        window.root.findChild<QPushButton*>(QStringLiteral("browse_button_RE9"))->click();
        QCOMPARE(app.renderer.fennick_path_entry->text(), path_to_qstring(other));
        QVERIFY(!app.renderer.fennick_restore_button->isEnabled());

        app.renderer.fennick_open_button->click();
        // Open acts on the current shared value, which is now the other folder.
        QCOMPARE(window.dialogs->calls.back(), ScriptedDialogs::Call({"open_folder", path_to_qstring(other)}));
    }

    void open_without_a_folder_names_re9()
    {
        TestWindow window;

        window.app->renderer.fennick_open_button->click();

        // With no folder, exactly one call is made, an error naming RE9. The button stays enabled
        // so it can be pressed again.
        QCOMPARE(window.dialogs->calls, std::vector<ScriptedDialogs::Call>({{"error", "RE9 folder was not found."}}));
        QVERIFY(window.app->renderer.fennick_open_button->isEnabled());
    }

    void the_restore_button_reads_the_manifest_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<bool>("offered");
        // A manifest that is not valid JSON, or one that sets restore_available to false, offers
        // no restore. One that lacks the key does offer it.
        QTest::newRow("not JSON") << R"({"game": )" << false;
        QTest::newRow("used") << R"({"restore_available": false})" << false;
        QTest::newRow("without restore_available") << R"({"game": "RE9"})" << true;
    }

    void the_restore_button_reads_the_manifest()
    {
        QFETCH(QString, manifest);
        QFETCH(bool, offered);
        TempDir games;
        // Normalised so the path matches what the scan reports for RE9.
        const auto re9 = normalize_path(games / "RE9");
        write_file(re9 / "Backup" / "Morvane-Updater" / "RE9-Fennick" / "manifest.json", manifest.toStdString());

        // No check has been made: the restore does not need a release.
        TestWindow window(scan_finding({{"RE9", re9}}));

        QCOMPARE(window.app->renderer.fennick_restore_button->isEnabled(), offered);
        QVERIFY(!window.app->renderer.fennick_install_button->isEnabled());
    }

    void the_upscaler_page_opens_only_after_the_warning_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("open_failure"); // empty: the shell opens it
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("log_line"); // added by each press; empty: none
        QTest::newRow("accepted") << true << ""
                                  << "Status: Opened FN-Upscaler GitHub page"
                                  << "Opened FN-Upscaler GitHub page in your browser.";
        QTest::newRow("cancelled") << false << ""
                                   << "Status: Ready"
                                   << "";
        QTest::newRow("the browser fails") << true << "no browser"
                                           << "Status: Error"
                                           << "Could not open FN-Upscaler GitHub page: no browser";
    }

    void the_upscaler_page_opens_only_after_the_warning()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, open_failure);
        QFETCH(QString, status);
        QFETCH(QString, log_line);
        TestWindow window;
        if (!open_failure.isEmpty()) {
            window.dialogs->shell_failure = open_failure.toStdString();
        }
        // One answer per press, since the loop presses twice.
        window.dialogs->two_button_answers = {accepted, accepted};

        // The warning comes on every press.
        QStringList log{""};
        for (int press = 0; press < 2; ++press) {
            // Cleared each time, so expected lists only this press's calls.
            window.dialogs->calls.clear();
            window.app->page.fn_upscaler_button->click();

            std::vector<ScriptedDialogs::Call> expected{{"two_buttons", WARNING_CALL}};
            if (accepted) {
                expected.push_back({"open_url", to_qstring(FN_UPSCALER_URL)});
            }
            if (!open_failure.isEmpty()) {
                expected.push_back({"error", log_line});
            }
            if (!log_line.isEmpty()) {
                log.insert(log.size() - 1, log_line);
            }
            QCOMPARE(window.dialogs->calls, expected);
            // After a cancel the status stays "Status: Ready". Each accepted press sets the same
            // status again.
            QCOMPARE(window.app->page.status_var->get(), status);
            QCOMPARE(window.app->page.output->toPlainText().split('\n'), log);
        }
    }

    void the_upscaler_warning_is_a_fixed_two_button_dialog_data()
    {
        QTest::addColumn<QString>("answer"); // which button, "close" for the window frame, or the keys pressed
        QTest::addColumn<bool>("opened");
        QTest::newRow("OK, I Understand") << "accept" << true;
        QTest::newRow("Cancel") << "decline" << false;
        QTest::newRow("closing its window") << "close" << false;
        // A risk warning opens on "Cancel": Enter accepts only once the player has moved to the other button.
        QTest::newRow("Enter as it opens") << "enter" << false;
        QTest::newRow("Tab, then Enter") << "tab, enter" << true;
    }

    void the_upscaler_warning_is_a_fixed_two_button_dialog()
    {
        QFETCH(QString, answer);
        QFETCH(bool, opened);
        QWidget owner;
        TestWindow window({}, std::nullopt, [&owner](AppDependencies& dependencies) {
            dependencies.dialogs = std::make_shared<QtDialogs>(&owner);
        });
        QString title;
        QString message;
        QString accept_role;
        QString decline_role;
        QStringList button_texts;
        bool modal = false;
        bool fixed = false;
        int message_width = 0;
        QWidget* parent = nullptr;
        // Registered before the click because the click blocks in the modal dialog. Values are
        // copied out inside the callback, since the dialog is gone once the click returns.
        when_dialog_opens([&](TwoButtonDialog* dialog) {
            title = dialog->windowTitle();
            message = dialog->message()->text();
            message_width = dialog->message()->width();
            modal = dialog->isModal();
            // Equal minimum and maximum sizes mean the dialog cannot be resized.
            fixed = dialog->minimumSize() == dialog->maximumSize();
            parent = dialog->parentWidget();
            accept_role = dialog->accept_button()->property(ROLE_PROPERTY).toString();
            decline_role = dialog->decline_button()->property(ROLE_PROPERTY).toString();
            button_texts = {dialog->accept_button()->text(), dialog->decline_button()->text()};
            if (answer == "accept") {
                dialog->accept_button()->click();
            } else if (answer == "decline") {
                dialog->decline_button()->click();
            } else if (answer.endsWith("enter")) {
                if (answer.startsWith("tab")) {
                    press(dialog, Qt::Key_Tab);
                }
                press(dialog, Qt::Key_Return);
            } else {
                // The "close" row closes the dialog the way the window frame would, which must
                // count as declining.
                dialog->close();
            }
        });

        window.app->page.fn_upscaler_button->click();

        QCOMPARE(title, QStringLiteral("Morvane Nightly Updater"));
        QVERIFY(message.startsWith(QStringLiteral("Warning\n\nThe FN-Upscaler branch requires a GitHub account")));
        QCOMPARE(message, to_qstring(FN_UPSCALER_WARNING));
        // The message label is laid out with a positive width of at most 460 pixels.
        QVERIFY(message_width > 0 && message_width <= 460);
        QVERIFY(modal);
        QVERIFY(fixed);
        QCOMPARE(parent, &owner);
        QCOMPARE(button_texts, QStringList({"OK, I Understand", "Cancel"}));
        QCOMPARE(accept_role, QString::fromLatin1(ACCENT_BUTTON));
        QCOMPARE(decline_role, QString::fromLatin1(ALT_BUTTON));
        const std::vector<ScriptedDialogs::Call> page{{"open_url", to_qstring(FN_UPSCALER_URL)}};
        // Accepting records exactly one open_url call. Declining, closing or Enter on Cancel
        // records nothing.
        QCOMPARE(window.dialogs->calls, opened ? page : std::vector<ScriptedDialogs::Call>{});
        QCOMPARE(window.app->page.status_var->get(),
                 opened ? QStringLiteral("Status: Opened FN-Upscaler GitHub page") : QStringLiteral("Status: Ready"));
        // The activity log gains a line only when the page was opened.
        QCOMPARE(window.app->page.output->toPlainText().isEmpty(), !opened);
    }
};

QTEST_MAIN(RendererTabTest)
#include "renderer_tab_test.moc"
