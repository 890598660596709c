// What the window does at start with a state file it cannot read.
#include <filesystem>

#include <QPlainTextEdit>
#include <QTest>

#include "core/records/state.h"
#include "tests/app/support/test_window.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// This is the exact log line expected when the state file cannot be parsed but its damaged copy
// was saved.
const QString KEPT_SENTENCE = QStringLiteral(
    "The state file morvane_updater_state.json could not be read, so the updater starts from an empty state; "
    "the damaged file was kept as morvane_updater_state.json.bad.");

} // namespace

class StateFileTest : public QObject {
    Q_OBJECT

private slots:
    // A file starting with a UTF-8 byte-order mark counts as damaged, as does truncated JSON. Both
    // must be logged once with the copy saved. A usable object logs nothing.
    void start_up_keeps_a_damaged_file_once_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("log");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << KEPT_SENTENCE + '\n';
        QTest::newRow("not JSON") << QByteArray("{\"installed_assets\": {") << KEPT_SENTENCE + '\n';
        QTest::newRow("usable") << QByteArray("{\"installed_assets\": {}}") << QString();
    }

    void start_up_keeps_a_damaged_file_once()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, log);
        // The setup callback writes the state file, which start-up then reads.
        TestWindow window({}, {}, [&](AppDependencies&) { write_file(STATE_FILE, content.toStdString()); });

        QCOMPARE(window.app->page.output->toPlainText(), log);
        QVERIFY(window.dialogs->calls.empty());
        const auto copy = window.workdir() / damaged_state_copy_path(STATE_FILE);
        // The .bad copy exists only when the file was damaged, and it must hold the original bytes
        // unchanged.
        QCOMPARE(std::filesystem::exists(copy), !log.isEmpty());
        if (!log.isEmpty()) {
            QCOMPARE(read_file(copy), content.toStdString());
        }
    }

    // Creating a directory with a child at the .bad path stops the copy from being saved. That
    // failure must raise exactly one error dialog, whose text is also logged, and the original
    // damaged file must stay as it was.
    void a_damaged_file_that_cannot_be_kept_is_reported()
    {
        TestWindow window({}, {}, [](AppDependencies&) {
            write_file(STATE_FILE, "{broken");
            std::filesystem::create_directories(damaged_state_copy_path(STATE_FILE) / "in-the-way");
        });

        QCOMPARE(window.dialogs->calls.size(), std::size_t{1});
        const auto& call = window.dialogs->calls.front();
        QCOMPARE(call.kind, QStringLiteral("error"));
        QVERIFY2(call.text.startsWith("The state file morvane_updater_state.json could not be read and could not be "
                                      "kept as morvane_updater_state.json.bad ("),
                 qPrintable(call.text));
        QCOMPARE(window.app->page.output->toPlainText(), call.text + '\n');
        QCOMPARE(read_file(window.workdir() / STATE_FILE), std::string("{broken"));
    }
};

QTEST_MAIN(StateFileTest)
#include "state_file_test.moc"
