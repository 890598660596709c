// What the window does about interrupted operations and a second updater on its working folder.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/shell/single_instance.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/transaction_journal.h"
#include "tests/app/support/test_window.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {
namespace {

constexpr int WAIT_MS = 10'000;

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private slots:
    // An install whose process ended before its commit point: its new file is in the game folder, the
    // original waits in the staged backups, and the earlier restore point is still whole. Beside it, an
    // install that ended before its first change left only its work folder, with no journal.
    void startup_undoes_an_interrupted_install_and_says_so()
    {
        TempDir games;
        const auto re2 = games.make_dir("RE2");
        write_file(re2 / "a.dll", "installed");
        write_file(re2 / "new.dll", "added");
        const auto store = backup_store_paths(normalize_path(re2), "RE2");
        write_file(store.staging_dir / "a.dll", "original");
        write_file(store.staged_manifest_path, "{}");
        TransactionJournal journal;
        journal.operation = "install";
        journal.subject = "install into RE2";
        journal.replaced = {"a.dll"};
        journal.added = {"new.dll"};
        write_journal(store, journal);
        const auto re3 = games.make_dir("RE3");
        write_file(backup_store_paths(normalize_path(re3), "RE3").work_dir / "Morvane.zip", "half a download");

        TestWindow window(scan_finding({{"RE2", re2}, {"RE3", re3}}));

        QTRY_VERIFY_WITH_TIMEOUT(
            window.app->page.output->toPlainText().contains("The interrupted install into RE2 was undone."), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(window.app->running_folder_operations(), 0, WAIT_MS);
        QCOMPARE(snapshot_tree(re2),
                 (std::map<std::string, std::string>{
                     {"Backup", "<dir>"}, {"Backup/Morvane-Updater", "<dir>"}, {"a.dll", "original"}}));
        QVERIFY(!(*window.app->games.restore_buttons.find("RE2"))->isEnabled());
        QCOMPARE(snapshot_tree(re3),
                 (std::map<std::string, std::string>{{"Backup", "<dir>"}, {"Backup/Morvane-Updater", "<dir>"}}));
    }

    // A record recovery cannot trust stops its own folder only, and the player reads why at start-up.
    void startup_shows_a_folder_it_cannot_recover_and_recovers_the_others()
    {
        TempDir games;
        const auto re2 = games.make_dir("RE2");
        const auto re3 = games.make_dir("RE3");
        write_file(re2 / "a.dll", "installed");
        const auto tampered = backup_store_paths(normalize_path(re2), "RE2");
        write_file(tampered.journal_path, R"({"operation": "install", "subject": "install into RE2"})");
        write_file(re3 / "new.dll", "added");
        const auto store = backup_store_paths(normalize_path(re3), "RE3");
        write_file(store.staged_manifest_path, "{}");
        TransactionJournal journal;
        journal.operation = "install";
        journal.subject = "install into RE3";
        journal.added = {"new.dll"};
        write_journal(store, journal);

        TestWindow window(scan_finding({{"RE2", re2}, {"RE3", re3}}));

        QTRY_COMPARE_WITH_TIMEOUT(window.app->running_folder_operations(), 0, WAIT_MS);
        const QString refusal =
            "The record of an interrupted install or restore could not be read: " +
            path_to_qstring(tampered.journal_path) + ". Nothing was changed, and installs and restores of " +
            path_to_qstring(normalize_path(re2)) + " stay stopped until this is resolved. Deleting " +
            path_to_qstring(tampered.journal_path) + " is safe: no backups of the interrupted operation are waiting.";
        QTRY_VERIFY_WITH_TIMEOUT(window.app->page.output->toPlainText().contains(refusal), WAIT_MS);
        // Each folder's worker reports on its own; the RE3 line may still be on its way to the log.
        QTRY_VERIFY_WITH_TIMEOUT(
            window.app->page.output->toPlainText().contains("The interrupted install into RE3 was undone."), WAIT_MS);
        QCOMPARE(window.dialogs->calls, (std::vector<ScriptedDialogs::Call>{{"error", refusal}}));
        QCOMPARE(read_file(re2 / "a.dll"), std::string("installed"));
        QVERIFY(!std::filesystem::exists(re3 / "new.dll"));
    }

    void a_second_updater_on_the_working_folder_is_turned_away()
    {
        TempDir working;
        const auto first = claim_working_folder(working.path());
        QVERIFY(first.lock.has_value());

        const auto second = claim_working_folder(working.path());
        QVERIFY(second.already_running);
        QVERIFY(!second.lock.has_value());
        QCOMPARE(already_running_message(working.path()),
                 QStringLiteral("Morvane Nightly Updater is already running from this folder:\n\n%1\n\nSwitch to its "
                                "window, or close it before starting the updater here again.")
                     .arg(path_to_qstring(working.path())));
    }
};

} // namespace morvane::testing

QTEST_MAIN(morvane::testing::RecoveryTest)
#include "recovery_test.moc"
