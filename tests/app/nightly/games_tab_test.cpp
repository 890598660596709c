// The games table: the start-up fill, "Detect Game Folders", "Browse...", "Open" and the Open rule,
// "Copy Launch Option", and each game's last launch from Steam.
#include <fstream>
#include <future>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/support/test_window.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Finds the folder entry by its object name, "folder_entry_" followed by the game key; the result
// is null if no child has that name, so callers assume the key is one the table builds.
QLineEdit* folder_entry(TestWindow& window, const char* game_key)
{
    return window.root.findChild<QLineEdit*>(QStringLiteral("folder_entry_%1").arg(game_key));
}

// Same lookup for the row's "Browse..." button, named "browse_button_" plus the key.
QPushButton* browse_button(TestWindow& window, const char* game_key)
{
    return window.root.findChild<QPushButton*>(QStringLiteral("browse_button_%1").arg(game_key));
}

// Reads the app's stored value for the game's folder rather than the widget text, so a comparison
// here checks what the commands will act on; the find result is dereferenced unchecked, so the key
// must be in the map.
QString folder_text(TestWindow& window, const char* game_key)
{
    return (*window.app->games.game_path_vars.find(game_key))->get();
}

// Reports whether the row's Open button is enabled, which is how these tests observe whether the
// Open rule has run and what it decided.
bool open_enabled(TestWindow& window, const char* game_key)
{
    return (*window.app->games.open_buttons.find(game_key))->isEnabled();
}

// Replaces what the user typed into the folder entry, key by key.
void retype(QLineEdit* entry, const QString& text)
{
    // Clearing first and then sending key clicks one by one drives the entry as a user would, so
    // the same edit handlers run as for real typing and no rule moment happens.
    entry->clear();
    QTest::keyClicks(entry, text);
}

} // namespace

// Drives the games table of a TestWindow and checks the stored folder values, the widgets, the
// Open rule, the scripted dialogs and the output log after each action.
class GamesTabTest : public QObject {
    Q_OBJECT

private slots:
    // Only RE2's folder exists when the window starts, so it is the only row whose Open is
    // enabled; RE4 names a folder that never existed and RE3 is absent from the scan.
    void startup_fills_fields_from_the_scan()
    {
        QTemporaryDir games;
        const auto re2 = normalize_path(to_path(games.path()) / "RE2");
        const auto re9 = normalize_path(to_path(games.path()) / "RE9");
        std::filesystem::create_directories(re2);
        const auto gone = normalize_path(to_path(games.path()) / "RE4-gone");

        // The scan result is given to the window at construction, so the start-up fill and the
        // Open rule run before the next line creates RE9's folder.
        TestWindow window(scan_finding({{"RE2", re2}, {"RE4", gone}, {"RE9", re9}}));
        std::filesystem::create_directories(re9); // appears after start-up: no rule has seen it

        // A scanned path is shown even when the folder does not exist (RE4); only the Open rule
        // looks at the disk.
        QCOMPARE(folder_text(window, "RE2"), path_to_qstring(re2));
        QCOMPARE(folder_text(window, "RE3"), QString());
        QCOMPARE(folder_text(window, "RE4"), path_to_qstring(gone));
        QCOMPARE(folder_entry(window, "RE9")->text(), path_to_qstring(re9));
        QVERIFY(open_enabled(window, "RE2"));
        QVERIFY(!open_enabled(window, "RE3"));
        QVERIFY(!open_enabled(window, "RE4"));
        // RE9's folder exists by now, but Open stays disabled because the rule only ran at
        // start-up.
        QVERIFY(!open_enabled(window, "RE9"));
        // Before any release check no row can install or restore, and each status reads "Not
        // checked yet".
        for (const auto& [key, button] : window.app->games.install_buttons) {
            QVERIFY(!button->isEnabled());
            QVERIFY(!(*window.app->games.restore_buttons.find(key))->isEnabled());
            QCOMPARE((*window.app->games.game_status_vars.find(key))->get(), QStringLiteral("Not checked yet"));
        }
    }

    // Each row gives the typed text, whether the scan reports RE3, the field expected after Detect
    // and RE3's log line; the log line always reports what the scan found, independent of what the
    // field keeps.
    void detect_replaces_only_fields_without_an_existing_folder_data()
    {
        // "{typed}" is an existing folder the user typed, "{steam}" the other existing folder Steam reports.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("steam_finds_it");
        QTest::addColumn<QString>("field_after");
        QTest::addColumn<QString>("log_line");
        QTest::newRow("existing typed folder stays") << "{typed}" << true << "{typed}"
                                                     << "  RE3: {steam}";
        // Surrounding blanks do not stop an existing folder from counting, and the field keeps the
        // blanks exactly as typed.
        QTest::newRow("existing typed folder with blanks stays") << "  {typed}  " << true << "  {typed}  "
                                                                 << "  RE3: {steam}";
        QTest::newRow("missing typed folder gets Steam's") << "{typed}/missing" << true << "{steam}"
                                                           << "  RE3: {steam}";
        // With nothing from the scan, a typed folder that does not exist is emptied rather than
        // kept.
        QTest::newRow("missing typed folder empties without Steam") << "{typed}/missing" << false << ""
                                                                    << "  RE3: Not found";
        QTest::newRow("empty field gets Steam's") << "" << true << "{steam}"
                                                  << "  RE3: {steam}";
#ifndef _WIN32
        // Tested as typed, not normalised: the system resolves ".." only after entering "missing".
        QTest::newRow("typed text through a missing folder gets Steam's") << "{typed}/missing/.." << true << "{steam}"
                                                                          << "  RE3: {steam}";
#endif
    }

    // The other games are absent from the scan result, so their log lines read "Not found" and
    // their fields stay empty.
    void detect_replaces_only_fields_without_an_existing_folder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, steam_finds_it);
        QFETCH(QString, field_after);
        QFETCH(QString, log_line);
        TestWindow window;
        const auto typed_folder = window.make_folder("typed");
        const auto steam_folder = window.make_folder("steam/RE3");
        // Substitutes the two real folder paths into a row's placeholders; text is taken by value
        // because QString::replace changes it in place.
        const auto fill = [&](QString text) {
            return text.replace("{typed}", path_to_qstring(typed_folder))
                .replace("{steam}", path_to_qstring(steam_folder));
        };
        retype(folder_entry(window, "RE3"), fill(typed));
        // Replacing window.scan makes the Detect button use this result; the lambda captures by
        // value because it runs after this line returns.
        window.scan = [steam_finds_it, steam_folder] {
            return steam_finds_it ? scan_finding({{"RE3", steam_folder}}) : scan_finding({});
        };
        // The expected log below does not contain this line, so the comparison also shows that
        // Detect replaces the output instead of appending to it.
        window.app->log("an earlier line");

        window.app->page.detect_button->click();

        // Detection finishes asynchronously, so the test polls the status before reading fields.
        QTRY_COMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Detection complete"));
        QCOMPARE(folder_text(window, "RE3"), fill(field_after));
        // Open follows the field after Detect: enabled exactly when a folder was kept or filled
        // in.
        QCOMPARE(open_enabled(window, "RE3"), !field_after.isEmpty());
        const QString expected_log =
            QStringList({"Detected game folders:", "  RE2: Not found", fill(log_line), "  RE4: Not found",
                         "  RE7: Not found", "  RE8: Not found", "  RE9: Not found", ""})
                .join('\n');
        QCOMPARE(window.app->page.output->toPlainText(), expected_log);
        // Detect opens no dialog in any row, including when nothing is found.
        QVERIFY(window.dialogs->calls.empty());
    }

    void detect_shows_its_progress_while_scanning()
    {
        TestWindow window;
        // The scan blocks on this promise, holding detection in progress until the test releases
        // it.
        std::promise<void> release_scan;
        // std::function needs a copyable callable and std::future is move-only, so the lambda
        // holds a shared_future.
        std::shared_future<void> scan_may_end = release_scan.get_future().share();
        window.scan = [scan_may_end] {
            scan_may_end.wait();
            return scan_finding({});
        };

        window.app->page.detect_button->click();
        // The progress status must be visible while the scan is still blocked.
        QTRY_COMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Detecting Steam game folders..."));
        release_scan.set_value();
        QTRY_COMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Detection complete"));
    }

    void typing_applies_no_rule_until_a_rule_moment()
    {
        TestWindow window;
        const auto folder = window.make_folder("RE7");
        retype(folder_entry(window, "RE7"), path_to_qstring(folder));
        // The folder exists, but typing alone does not run the Open rule.
        QVERIFY(!open_enabled(window, "RE7"));

        window.app->page.detect_button->click();

        QTRY_COMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Detection complete"));
        // Detect keeps the existing typed folder and then applies the rule, which enables Open.
        QCOMPARE(folder_text(window, "RE7"), path_to_qstring(folder));
        QVERIFY(open_enabled(window, "RE7"));
    }

    void open_takes_the_typed_folder_trimmed_and_normalised()
    {
        QTemporaryDir games;
        // RE2's detected folder exists, so Open is enabled at start-up and stays enabled after the
        // retype below.
        const auto detected = normalize_path(to_path(games.path()) / "RE2");
        std::filesystem::create_directories(detected);
        TestWindow window(scan_finding({{"RE2", detected}}));
        const auto typed = window.make_folder("typed/RE2");
        // A "." segment and blanks on both sides; the folder the command uses must still come out
        // as the made folder.
        const QString with_blanks = "  " + path_to_qstring(window.workdir() / "typed" / "." / "RE2") + "  ";
        retype(folder_entry(window, "RE2"), with_blanks);

        // The game root is the field trimmed and normalised, while the stored field keeps the raw
        // text.
        QCOMPARE(window.app->get_game_root_for_game("RE2"), std::optional(typed));
        QCOMPARE(folder_text(window, "RE2"), with_blanks);
        (*window.app->games.open_buttons.find("RE2"))->click();

        // Open acts on the current field, not on the detected folder that enabled the button.
        const std::vector<ScriptedDialogs::Call> expected{{"open_folder", path_to_qstring(typed)}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Ready"));
        // A successful Open logs nothing and leaves the status at Ready.
        QVERIFY(window.app->page.output->toPlainText().isEmpty());
    }

    void open_on_a_deleted_folder_shows_not_found()
    {
        QTemporaryDir games;
        const auto folder = normalize_path(to_path(games.path()) / "RE8");
        std::filesystem::create_directories(folder);
        TestWindow window(scan_finding({{"RE8", folder}}));
        QVERIFY(open_enabled(window, "RE8"));
        // Open stays enabled after the folder is deleted because no rule runs; the click itself
        // must see that the folder is gone.
        std::filesystem::remove(folder);

        (*window.app->games.open_buttons.find("RE8"))->click();

        // A missing folder gives an error box only: no open_folder call and nothing logged.
        const std::vector<ScriptedDialogs::Call> expected{{"error", "RE8 folder was not found."}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Ready"));
        QVERIFY(window.app->page.output->toPlainText().isEmpty());
    }

    void open_that_the_file_manager_refuses_names_the_folder()
    {
        QTemporaryDir games;
        const auto folder = normalize_path(to_path(games.path()) / "RE3");
        std::filesystem::create_directories(folder);
        TestWindow window(scan_finding({{"RE3", folder}}));
        // Makes the scripted open_folder call fail with this message.
        window.dialogs->shell_failure = "no file manager";

        (*window.app->games.open_buttons.find("RE3"))->click();

        // The failure names the folder and appends the file manager's reason; the same text goes
        // to the error box and to the log.
        const QString text = "The folder " + path_to_qstring(folder) + " could not be opened: no file manager";
        const std::vector<ScriptedDialogs::Call> expected{{"open_folder", path_to_qstring(folder)}, {"error", text}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Error"));
        QCOMPARE(window.app->page.output->toPlainText(), text + "\n");
    }

    void cancelled_folder_chooser_changes_nothing()
    {
        TestWindow window;
        const auto folder = window.make_folder("RE4");
        retype(folder_entry(window, "RE4"), path_to_qstring(folder));

        // No folder answer is queued, so the scripted chooser returns nothing and the test treats
        // that as a cancel.
        browse_button(window, "RE4")->click();

        // The chooser's title names the game key.
        const std::vector<ScriptedDialogs::Call> expected{{"choose_folder", "Select RE4 root folder"}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(folder_text(window, "RE4"), path_to_qstring(folder));
        QVERIFY(!open_enabled(window, "RE4")); // no rule ran
        QCOMPARE(window.app->page.status_var->get(), QStringLiteral("Status: Ready"));
    }

    void copy_launch_option_puts_the_line_on_the_clipboard_and_logs_it()
    {
        QTemporaryDir games;
        const auto re2 = normalize_path(to_path(games.path()) / "RE2");
        std::filesystem::create_directories(re2);
        // The third argument adjusts the dependencies before the App is built; a launcher path
        // with a space checks the quoting.
        TestWindow window(scan_finding({{"RE2", re2}}), {}, [](AppDependencies& dependencies) {
            dependencies.launcher_path = "/opt/Morvane Nightly/morvane-nightly-updater";
        });
        auto* copy = window.root.findChild<QPushButton*>(QStringLiteral("copy_launch_option_button_RE2"));
        QVERIFY(copy != nullptr);
        QVERIFY(copy->isEnabled());
        // RE3 has no folder, so its copy button is disabled.
        QVERIFY(!window.root.findChild<QPushButton*>(QStringLiteral("copy_launch_option_button_RE3"))->isEnabled());

        copy->click();

        // The launcher path is wrapped in single quotes so its space survives, followed by the
        // game key and %command%.
        const QString line =
            QStringLiteral("'/opt/Morvane Nightly/morvane-nightly-updater' --user-state launch RE2 -- %command%");
        QCOMPARE(QGuiApplication::clipboard()->text(), line);
        QVERIFY2(window.app->page.output->toPlainText().startsWith(
                     QStringLiteral("Copied the Steam launch option for RE2 to the clipboard: ") + line + "\n"),
                 qPrintable(window.app->page.output->toPlainText()));
        // Copying opens no dialog.
        QVERIFY(window.dialogs->calls.empty());
    }

    // Where a player in game mode finds out why a launch from Steam did not update the game.
    void the_last_launches_show_at_start()
    {
        // The dependencies hook writes the event log before the App exists, so these lines are
        // present when the window starts.
        TestWindow window({}, {}, [](AppDependencies&) {
            std::ofstream(std::string(EVENT_LOG_FILE), std::ios::binary)
                << "[2026-01-02 03:04:05] | launch | RE2 | reason=GitHub did not answer in time. | result=not_updated\n"
                   "[2026-01-02 03:10:00] | launch | RE9 | release=nightly-8 | result=updated\n"
                   "[2026-01-02 03:20:00] | launch | RE9 | damaged\n";
        });
        // A result=not_updated line with a reason becomes "not updated:" followed by that reason.
        const QString re2 =
            QStringLiteral("RE2: Last launch 2026-01-02 03:04:05: not updated: GitHub did not answer in time.");
        // RE9's malformed last line is skipped, so its last well-formed launch is shown, with
        // release= read as "updated to".
        const QString re9 = QStringLiteral("RE9: Last launch 2026-01-02 03:10:00: updated to nightly-8.");
        // Each game with a launch gets one log line; games with none get nothing.
        QCOMPARE(window.app->page.output->toPlainText(), re2 + "\n" + re9 + "\n");
        QCOMPARE(window.root.findChild<QLabel*>(QStringLiteral("status_label_RE2"))->toolTip(), re2);
        // RE3 had no launch, so its status label has no tooltip.
        QCOMPARE(window.root.findChild<QLabel*>(QStringLiteral("status_label_RE3"))->toolTip(), QString());
    }

    void browse_sets_the_chosen_folder_normalised()
    {
        TestWindow window;
        const auto folder = window.make_folder("library/RE9");
        // The "other/.." step resolves without "other" existing, so the chosen path is normalised
        // as text.
        window.dialogs->folder_answers.push_back(window.workdir() / "library" / "other" / ".." / "RE9");

        browse_button(window, "RE9")->click();

        // Browse stores and shows the normalised folder, not the text the chooser returned.
        QCOMPARE(folder_text(window, "RE9"), path_to_qstring(folder));
        QCOMPARE(folder_entry(window, "RE9")->text(), path_to_qstring(folder));
        // A chosen folder is a rule moment, so Open is enabled at once.
        QVERIFY(open_enabled(window, "RE9"));
    }
};

// QTEST_MAIN builds the application object that the widgets and the clipboard need, then runs
// every private slot as a test.
QTEST_MAIN(GamesTabTest)
#include "games_tab_test.moc"
