// The nightly commands end to end against a release service on 127.0.0.1: check, install, restore,
// the button rules they apply, what they save and log, the order of operations on one game folder,
// the download line and closing the window while work runs.
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include <httplib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/widgets/download_progress_view.h"
#include "core/clock.h"
#include "core/records/check_limiter.h"
#include "tests/app/support/gated_download.h"
#include "tests/app/support/test_window.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Upper bound in milliseconds for each polled wait; checks, downloads and installs run on worker
// threads against the local server.
constexpr int WAIT_MS = 20000;
// The request path of the latest-release endpoint; request_count on it shows whether a check
// reached the server.
const std::string LATEST_RELEASE_PATH = "/repos/keldrith/Morvane-nightly/releases/latest";

// A game folder's files before any install; "openvr 0" is the file the VR archive overwrites, so
// it is what the backup must keep.
const std::map<std::string, std::string> GAME_BEFORE{{"game.exe", "game"}, {"openvr_api.dll", "openvr 0"}};

std::map<std::string, std::string> package_archives()
{
    return {
        {"Morvane.zip", build_zip({{"dinput8.dll", "morvane 1"}, {"reframework/plugins/morvane_vr.dll", "plugin 1"}})},
        {"VR.zip", build_zip({{"openvr_api.dll", "openvr 1"}, {"openxr_loader.dll", "openxr 1"}})},
    };
}

// The three choices are listed in answer order: choice_answers 0 is Close When Finished, 1 is
// Cancel Download and Close, 2 is Keep Open.
const QString CLOSE_DURING_DOWNLOAD_QUESTION =
    "An install or restore is still running.\n\nClose the updater once it has finished, or cancel the download and "
    "close once the install has been rolled back?\n\nClose When Finished / Cancel Download and Close / Keep Open";

// The nightly repository's latest release and its asset downloads, on a local server.
class NightlyService {
public:
    // The address the app is pointed at through nightly_api_url in open_window.
    std::string api_url() const { return server.url(LATEST_RELEASE_PATH); }
    std::string download_path(const std::string& asset) const { return "/download/" + asset; }

    // Publishes a release "Nightly {number}" tagged "nightly-{number}" with the archives given, each
    // served at download_path() unless `served` is false (then its address answers 404).
    void publish(int number, const std::map<std::string, std::string>& archives, bool served = true)
    {
        // Every asset carries a digest of null and an updated_at that depends on the release
        // number, so republishing under another number changes the signature the state records.
        Json assets = Json::array();
        for (const auto& [name, bytes] : archives) {
            assets.push_back({{"name", name},
                              {"size", bytes.size()},
                              {"updated_at", "2026-01-0" + std::to_string(number) + "T00:00:00Z"},
                              {"digest", nullptr},
                              {"browser_download_url", server.url(download_path(name))}});
            if (served) {
                server.serve_bytes(download_path(name), bytes);
            }
        }
        // Replaces the whole release body; later amend calls start from this value.
        release = {{"name", "Nightly " + std::to_string(number)},
                   {"tag_name", "nightly-" + std::to_string(number)},
                   {"published_at", "2026-01-02T03:04:05Z"},
                   {"html_url", server.url("/releases/tag/nightly-" + std::to_string(number))},
                   {"assets", assets}};
        // Serving again at the same path replaces the earlier answer, so a later check sees the
        // newest release.
        server.serve_json(LATEST_RELEASE_PATH, release.dump());
    }

    // Serves the published release with the given members replaced.
    void amend(const Json& changes)
    {
        // Only the members named in changes are replaced; the rest of the release stays as
        // published.
        for (const auto& [member, value] : changes.items()) {
            release[member] = value;
        }
        server.serve_json(LATEST_RELEASE_PATH, release.dump());
    }

    // The package signature the state records for the published release.
    Json package_signature() const
    {
        // Builds the record the state is expected to hold: the tag, the name, and each required
        // archive's size, updated_at and digest.
        Json signature_assets = Json::object();
        for (const auto& asset : release["assets"]) {
            signature_assets[asset["name"].get<std::string>()] = {
                {"size", asset["size"]}, {"updated_at", asset["updated_at"]}, {"digest", nullptr}};
        }
        // Only the two required names are kept; with a non-const object, an archive the release
        // lacks appears as null.
        return {{"release_tag", release["tag_name"]},
                {"release_name", release["name"]},
                {"assets", {{"Morvane.zip", signature_assets["Morvane.zip"]}, {"VR.zip", signature_assets["VR.zip"]}}}};
    }

    LocalHttpServer server;
    // The last release body published or amended; check_log and package_signature read their
    // expectations from it.
    Json release;
};

// A window whose startup scan finds `games` and whose release check asks the service.
std::unique_ptr<TestWindow> open_window(const NightlyService& service,
                                        const std::vector<std::pair<std::string, std::filesystem::path>>& games)
{
    // No saved state is passed; the hook points the release check at the local service.
    return std::make_unique<TestWindow>(scan_finding(games), std::nullopt, [&](AppDependencies& dependencies) {
        dependencies.nightly_api_url = service.api_url();
    });
}

// Writes GAME_BEFORE into a folder named after the key and returns its normalised path, matching
// how the app stores folders.
std::filesystem::path make_game_folder(const QTemporaryDir& games, const std::string& key)
{
    const auto folder = normalize_path(to_path(games.path()) / key);
    for (const auto& [name, content] : GAME_BEFORE) {
        write_file(folder / name, content);
    }
    return folder;
}

// The row's status text for a key; the key must be in the catalogue because the find result is
// dereferenced unchecked.
QString row_status(TestWindow& window, const std::string& key)
{
    return (*window.app->games.game_status_vars.find(key))->get();
}

QPushButton* install_button(TestWindow& window, const std::string& key)
{
    return *window.app->games.install_buttons.find(key);
}

QPushButton* restore_button(TestWindow& window, const std::string& key)
{
    return *window.app->games.restore_buttons.find(key);
}

// The keys whose button of the map is enabled, in catalogue order.
QStringList enabled(const GameMap<QPushButton*>& buttons)
{
    // Walks the map in its own order, so the lists compared in the tests follow catalogue order,
    // not the order buttons changed.
    QStringList keys;
    for (const auto& [key, button] : buttons) {
        if (button->isEnabled()) {
            keys << to_qstring(key);
        }
    }
    return keys;
}

QString status(TestWindow& window)
{
    return window.app->page.status_var->get();
}

// The output ends with a newline, so splitting leaves an empty last element; that is why expected
// lists end with "".
QStringList log_lines(TestWindow& window)
{
    return window.app->page.output->toPlainText().split('\n');
}

// The event log's lines without their local time.
QStringList event_lines(TestWindow& window)
{
    // A missing or unreadable event log reads as no lines, which the tests use to assert that
    // nothing was recorded.
    QFile file(path_to_qstring(window.workdir() / "morvane_updater_events.log"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Matches the bracketed local time and the separator that follows it, so the rest of each line
    // can be compared exactly.
    static const QRegularExpression time_field(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| )");
    for (QString& line : lines) {
        line.remove(time_field);
    }
    return lines;
}

// The line a check writes for one game when the release has a tag; release defaults to 1 for the
// first published release.
QString check_event(const std::string& key, const QString& result, int release = 1)
{
    return QStringLiteral("check | %1 | asset=Morvane.zip + VR.zip | release=nightly-%2 | result=%3")
        .arg(to_qstring(key))
        .arg(release)
        .arg(result);
}

// JSON records compare by their text, which keeps member order.
QString dump(const Json& value)
{
    return to_qstring(value.dump());
}

Json saved_state(TestWindow& window)
{
    // Reads the state file from disk, not the App's copy in memory, so the assertions check what
    // was saved.
    return load_json_file(window.workdir() / "morvane_updater_state.json", Json());
}

void allow_another_check(TestWindow& window)
{
    // Workers read the state under the same lock; emptying the history resets the limit on checks
    // so the test can check again at once.
    std::lock_guard lock(window.app->records.state_lock);
    window.app->records.state["release_check_history"] = Json::array();
}

// The game folder without the backup store, whose content is the engine's to check.
std::map<std::string, std::string> game_files(const std::filesystem::path& folder)
{
    // The prefix ends with a slash, so the "Backup/Morvane-Updater" folder entry itself is kept
    // while everything inside it is dropped.
    auto files = snapshot_tree(folder);
    std::erase_if(files, [](const auto& entry) { return entry.first.starts_with("Backup/Morvane-Updater/"); });
    return files;
}

std::vector<ScriptedDialogs::Call> calls_of_kind(const TestWindow& window, const QString& kind)
{
    // Keeps the recorded dialog calls of one kind in the order they were made.
    std::vector<ScriptedDialogs::Call> calls;
    for (const auto& call : window.dialogs->calls) {
        if (call.kind == kind) {
            calls.push_back(call);
        }
    }
    return calls;
}

// The package archives of the given names.
std::map<std::string, std::string> archives_named(const QStringList& names)
{
    // Keeps only the named archives, to publish incomplete releases.
    auto archives = package_archives();
    std::erase_if(archives, [&](const auto& entry) { return !names.contains(to_qstring(entry.first)); });
    return archives;
}

void check_and_wait(TestWindow& window)
{
    // Clicks Check and polls until the check's completion status appears.
    window.app->page.check_release_button->click();
    QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
}

QStringList check_log(const NightlyService& service, const QStringList& game_lines)
{
    // The log a successful check writes: six header lines and a blank line, then one line per
    // game; the published time is fixed by publish.
    return QStringList{"Latest nightly GitHub release checked successfully.",
                       "Release name: " + to_qstring(service.release["name"].get<std::string>()),
                       "Tag: " + to_qstring(service.release["tag_name"].get<std::string>()),
                       "Published: 2026-01-02T03:04:05Z",
                       "Page: " + to_qstring(service.release["html_url"].get<std::string>()),
                       "Required assets: Morvane.zip + VR.zip",
                       ""} +
           game_lines;
}

} // namespace

// Runs the App against a NightlyService and real game folders, then checks statuses, buttons,
// dialogs, the output, the event log and the saved state after each command.
class NightlyCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Windows closed by the close tests would otherwise quit the application and stop the
    // remaining tests.
    void initTestCase()
    {
        // A window that closes itself must not end the test run.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void check_install_check_restore_check()
    {
        NightlyService service;
        service.publish(1, package_archives());
        QTemporaryDir games;
        const auto re4 = make_game_folder(games, "RE4");
        auto window_owner = open_window(service, {{"RE4", re4}});
        TestWindow& window = *window_owner;
        App& app = *window.app;

        // First check: a new package for every game; only RE4 has a folder.
        app.page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        // The release label shows the release name followed by its tag in brackets.
        QCOMPARE(app.page.release_var->get(), QStringLiteral("Nightly Release: Nightly 1 (nightly-1)"));
        QStringList game_lines;
        QStringList expected_events;
        // Every catalogue game gets an update line and an event; only RE4 has a folder, so the
        // other rows add "folder missing".
        for (const std::string_view key : GAME_KEYS) {
            game_lines << to_qstring(key) + ": new or changed nightly package found.";
            expected_events << check_event(std::string(key), "update_available");
            QCOMPARE(row_status(window, std::string(key)),
                     key == "RE4" ? QStringLiteral("New download available")
                                  : QStringLiteral("New download available / folder missing"));
        }
        QCOMPARE(log_lines(window), check_log(service, game_lines) + QStringList{""});
        QCOMPARE(event_lines(window), expected_events);
        // Install is offered only where a folder exists, and no game has a restore point yet.
        QCOMPARE(enabled(app.games.install_buttons), QStringList{"RE4"});
        QCOMPARE(enabled(app.games.restore_buttons), QStringList{});
        Json state = saved_state(window);
        QCOMPARE(state["release_check_history"].size(), std::size_t{1});
        // The check records the package signature, while installed_assets stays empty until an
        // install.
        QCOMPARE(dump(state["assets"]), dump(service.package_signature()["assets"]));
        QCOMPARE(dump(state["installed_assets"]), dump(Json::object()));
        // With a checked release, the page button opens the release's html_url.
        app.page.release_page_button->click();
        const std::vector<ScriptedDialogs::Call> page_calls{
            {"open_url", to_qstring(service.release["html_url"].get<std::string>())}};
        QCOMPARE(window.dialogs->calls, page_calls);
        window.dialogs->calls.clear();

        // Install into RE4, confirmed.
        window.dialogs->yes_no_answers.push_back(true);
        // The queued yes answers the install's confirmation.
        install_button(window, "RE4")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly install complete"), WAIT_MS);
        // The confirmation names the backup folder and the game folder, joined by blank lines.
        const QString confirmation =
            QStringList{"This will download Morvane.zip + VR.zip, back up any files it is about to overwrite into:",
                        path_to_qstring(re4 / "Backup" / "Morvane-Updater" / "RE4" / "latest"),
                        "and then install the update into:", path_to_qstring(re4), "Continue?"}
                .join("\n\n");
        const std::vector<ScriptedDialogs::Call> install_calls{{"yes_no", confirmation},
                                                               {"info", "RE4 update installed successfully."}};
        QCOMPARE(window.dialogs->calls, install_calls);
        // The check wrote its seven header lines and one line per game, so the install's lines
        // start right after them.
        QCOMPARE(log_lines(window).mid(game_lines.size() + 7),
                 QStringList({"RE4: install complete.", "  Assets: Morvane.zip + VR.zip", "  Release: nightly-1",
                              "  Backed up files: 1", "  New files added: 3",
                              "  Runtime handling: Detected OpenVR in game root.", ""}));
        // After the install the row reports nothing new, Install is disabled and Restore is
        // offered.
        QCOMPARE(row_status(window, "RE4"), QStringLiteral("Installed / nothing new at this time"));
        QCOMPARE(enabled(app.games.install_buttons), QStringList{});
        QCOMPARE(enabled(app.games.restore_buttons), QStringList{"RE4"});
        expected_events << "install | RE4 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success";
        QCOMPARE(event_lines(window), expected_events);
        state = saved_state(window);
        // The installed package is recorded per game with the same signature the check saved.
        QCOMPARE(dump(state["installed_assets"]), dump({{"RE4", service.package_signature()}}));
        // Compared with GAME_BEFORE: openvr_api.dll is replaced, and three files are new, namely
        // dinput8.dll, the plugin and the loader under Backup, matching "Backed up files: 1" and
        // "New files added: 3".
        const std::map<std::string, std::string> installed{
            {"game.exe", "game"},
            {"openvr_api.dll", "openvr 1"},
            {"dinput8.dll", "morvane 1"},
            {"reframework", "<dir>"},
            {"reframework/plugins", "<dir>"},
            {"reframework/plugins/morvane_vr.dll", "plugin 1"},
            {"Backup", "<dir>"},
            {"Backup/openxr_loader.dll", "openxr 1"},
            {"Backup/Morvane-Updater", "<dir>"},
        };
        QCOMPARE(game_files(re4), installed);
        // The backup keeps the file as it was before the install.
        QCOMPARE(read_file(re4 / "Backup" / "Morvane-Updater" / "RE4" / "latest" / "openvr_api.dll"),
                 std::string("openvr 0"));
        // The download line is cleared once the install ends.
        QVERIFY(window.app->page.download_progress->text().isEmpty());

        // The same release again: nothing new for RE4.
        allow_another_check(window);
        app.page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        QCOMPARE(row_status(window, "RE4"), QStringLiteral("Nothing new at this time"));
        QVERIFY(log_lines(window).contains("RE4: no new nightly package right now."));
        // A check writes one event per game in catalogue order, so RE4's line is the third of the
        // six this check added.
        QCOMPARE(event_lines(window).mid(expected_events.size(), 6).at(2), check_event("RE4", "already_installed"));
        QCOMPARE(enabled(app.games.install_buttons), QStringList{});
        QCOMPARE(enabled(app.games.restore_buttons), QStringList{"RE4"});

        // Restore RE4, confirmed: the folder is as it was before the install.
        window.dialogs->calls.clear();
        window.dialogs->yes_no_answers.push_back(true);
        // The output afterwards starts with this line, so logging with true replaces the earlier
        // output.
        app.log("before restore", true);
        restore_button(window, "RE4")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly restore complete"), WAIT_MS);
        const std::vector<ScriptedDialogs::Call> restore_calls{
            {"yes_no", QStringList{"This will restore the previous version for RE4 using the updater backup stored in:",
                                   path_to_qstring(re4 / "Backup" / "Morvane-Updater" / "RE4" / "latest"), "Continue?"}
                           .join("\n\n")},
            {"info", "RE4 restore completed successfully."}};
        QCOMPARE(window.dialogs->calls, restore_calls);
        // The restore puts back the one overwritten file and removes the three files the install
        // added.
        QCOMPARE(log_lines(window),
                 QStringList({"before restore", "RE4: restore complete.", "  Restored overwritten files: 1",
                              "  Restored removed files: 0", "  Removed files added by last update: 3", ""}));
        QCOMPARE(row_status(window, "RE4"), QStringLiteral("Restored previous version"));
        QCOMPARE(enabled(app.games.restore_buttons), QStringList{});
        QCOMPARE(enabled(app.games.install_buttons), QStringList{"RE4"});
        QCOMPARE(event_lines(window).last(),
                 QStringLiteral("restore | RE4 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"));
        // The restore clears the game's installed record, so the next check offers the package
        // again.
        QCOMPARE(dump(saved_state(window)["installed_assets"]), dump(Json::object()));
        auto restored = snapshot_tree(re4);
        // Only the two empty backup folders remain beyond GAME_BEFORE, so the restore also removed
        // the game's backup store contents and the loader under Backup.
        QCOMPARE(restored.erase("Backup"), std::size_t{1});
        QCOMPARE(restored.erase("Backup/Morvane-Updater"), std::size_t{1});
        QCOMPARE(restored, GAME_BEFORE);

        // The package is new for RE4 again.
        allow_another_check(window);
        app.page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        QCOMPARE(row_status(window, "RE4"), QStringLiteral("New download available"));
        // The last six events belong to this check, and RE4 is the third of them.
        QCOMPARE(event_lines(window).mid(event_lines(window).size() - 6, 6).at(2),
                 check_event("RE4", "update_available"));
        QCOMPARE(enabled(app.games.install_buttons), QStringList{"RE4"});
    }

    // Runs the next test once for an install and once for a restore.
    void an_event_log_that_cannot_be_written_leaves_a_success_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("install") << false;
        QTest::newRow("restore") << true;
    }

    // The game folder and the state already say the operation happened: the player reads a success,
    // and the lost event line as a warning of its own.
    void an_event_log_that_cannot_be_written_leaves_a_success()
    {
        QFETCH(bool, restore);
        NightlyService service;
        service.publish(1, package_archives());
        QTemporaryDir games;
        const auto re3 = make_game_folder(games, "RE3");
        auto window = open_window(service, {{"RE3", re3}});
        check_and_wait(*window);
        // Two yes answers, in case the restore row needs an install first and then the restore.
        window->dialogs->yes_no_answers = {true, true};
        if (restore) {
            install_button(*window, "RE3")->click();
            QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly install complete"), WAIT_MS);
        }
        // A folder where the event log should be: no line can be appended.
        const auto event_log = window->workdir() / "morvane_updater_events.log";
        // The event log is replaced by a folder of the same name, so the append fails while the
        // operation itself succeeds.
        std::filesystem::remove(event_log);
        std::filesystem::create_directory(event_log);
        window->dialogs->calls.clear();

        (restore ? restore_button(*window, "RE3") : install_button(*window, "RE3"))->click();

        const QString done = restore ? "restore" : "install";
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), "Status: Nightly " + done + " complete", WAIT_MS);
        // The last box is still the success box, and no error box is shown.
        QCOMPARE(window->dialogs->calls.back(),
                 ScriptedDialogs::Call(
                     {"info", restore ? "RE3 restore completed successfully." : "RE3 update installed successfully."}));
        QCOMPARE(calls_of_kind(*window, "error").size(), std::size_t{0});
        const QStringList lines = log_lines(*window);
        // The warning is the last line of text, just before the empty element from the final
        // newline.
        QVERIFY2(lines.at(lines.size() - 2).startsWith("Warning: the event log could not be written: "),
                 qPrintable(lines.join('\n')));
        // The success line appears exactly once, so the failed event write does not repeat or
        // replace it.
        QCOMPARE(lines.filter("RE3: " + done + " complete.").size(), 1);
        QCOMPARE(row_status(*window, "RE3"), restore ? QStringLiteral("Restored previous version")
                                                     : QStringLiteral("Installed / nothing new at this time"));
        // The state still records the install, or its absence after the restore.
        QCOMPARE(dump(saved_state(*window)["installed_assets"]),
                 restore ? dump(Json::object()) : dump({{"RE3", service.package_signature()}}));
    }

    // The request worked but the state file cannot be replaced: the player is told, and the check
    // still counts against the limit for this run.
    void a_check_whose_result_cannot_be_saved_says_so()
    {
        NightlyService service;
        service.publish(1, package_archives());
        auto window = open_window(service, {});
        // A folder where the state file should be, made after start-up: the save cannot replace it.
        std::filesystem::create_directories(window->workdir() / "morvane_updater_state.json" / "in the way");

        // The release answers normally; only the save of the state afterwards fails.
        window->app->page.check_release_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Error"), WAIT_MS);
        const auto errors = calls_of_kind(*window, "error");
        QCOMPARE(errors.size(), std::size_t{1});
        QVERIFY2(errors.front().text.startsWith("The release check finished, but its result could not be saved: "),
                 qPrintable(errors.front().text));
        // The same message is both shown and logged, as the last line of text.
        QCOMPARE(log_lines(*window).at(log_lines(*window).size() - 2), errors.front().text);
        std::lock_guard lock(window->app->records.state_lock);
        // The in-memory history has the check, so it still counts against the limit even though
        // the file was not replaced.
        QCOMPARE(get_check_history(window->app->records.state).size(), std::size_t{1});
    }

    void a_third_check_within_the_hour_is_refused()
    {
        NightlyService service;
        service.publish(1, package_archives());
        auto window = open_window(service, {});
        {
            std::lock_guard lock(window->app->records.state_lock);
            const double now = unix_time_now();
            // Two checks already within the hour; the oldest was 1000.5 seconds ago, so about 3600
            // - 1000.5 = 2599.5 seconds remain.
            window->app->records.state["release_check_history"] = Json::array({now - 1000.5, now - 500});
        }

        window->app->page.check_release_button->click();

        // 2599 seconds is 43 × 60 + 19, hence 43 minutes 19 seconds.
        const std::vector<ScriptedDialogs::Call> expected{
            {"info", "GitHub was checked recently.\n\nPlease wait 43 minutes 19 seconds before checking again."}};
        QCOMPARE(window->dialogs->calls, expected);
        // A refused check sends no request.
        QCOMPARE(service.server.request_count(LATEST_RELEASE_PATH), std::size_t{0});
        QCOMPARE(status(*window), QStringLiteral("Status: Ready"));
        QVERIFY(event_lines(*window).isEmpty());
        // A refused check records nothing: no event and no state file.
        QVERIFY(!std::filesystem::exists(window->workdir() / "morvane_updater_state.json"));
    }

    void a_release_without_vr_zip_offers_no_install()
    {
        NightlyService service;
        // The release has only one of the two required archives.
        service.publish(1, {{"Morvane.zip", package_archives().at("Morvane.zip")}});
        QTemporaryDir games;
        auto window = open_window(service, {{"RE4", make_game_folder(games, "RE4")}});

        window->app->page.check_release_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        QStringList game_lines;
        QStringList expected_events;
        for (const std::string_view key : GAME_KEYS) {
            // Every row, RE4 with its folder included, reports the missing asset.
            QCOMPARE(row_status(*window, std::string(key)), QStringLiteral("Required asset missing"));
            game_lines << to_qstring(key) + ": missing required asset(s): VR.zip";
            // These event lines carry no release field, unlike the lines of a complete package.
            expected_events << "check | " + to_qstring(key) + " | asset=Morvane.zip + VR.zip | result=asset_not_found";
        }
        QCOMPARE(log_lines(*window), check_log(service, game_lines) + QStringList{""});
        QCOMPARE(event_lines(*window), expected_events);
        QCOMPARE(enabled(window->app->games.install_buttons), QStringList{});
        // An incomplete package leaves no signature pending, so nothing can be installed from it.
        QVERIFY(window->app->records.pending_release_signatures.empty());
        const Json state = saved_state(*window);
        QCOMPARE(state["release_check_history"].size(), std::size_t{1});
        // The check still counts, but no signature is recorded for an incomplete package.
        QCOMPARE(dump(state["assets"]), dump(Json::object())); // only a complete package is recorded
    }

    void a_failed_check_is_reported_and_not_counted()
    {
        NightlyService service;
        // The endpoint answers with status 500.
        service.server.serve_status(LATEST_RELEASE_PATH, 500);
        auto window = open_window(service, {});

        window->app->page.check_release_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Error"), WAIT_MS);
        const std::vector<ScriptedDialogs::Call> expected{{"error", "HTTP error while checking nightly release: 500"}};
        QCOMPARE(window->dialogs->calls, expected);
        // A failed check leaves the release label and release_data as they were.
        QCOMPARE(window->app->page.release_var->get(), QStringLiteral("Nightly Release: Not checked yet"));
        QVERIFY(!window->app->release_data);
        QVERIFY(event_lines(*window).isEmpty());
        std::lock_guard lock(window->app->records.state_lock);
        // A failed check is not counted against the limit.
        QCOMPARE(get_check_history(window->app->records.state).size(), std::size_t{0});
    }

    // Runs the next test once for Install and once for Restore.
    void answering_no_changes_nothing_data()
    {
        QTest::addColumn<bool>("install");
        QTest::newRow("install") << true;
        QTest::newRow("restore") << false;
    }

    void answering_no_changes_nothing()
    {
        QFETCH(bool, install);
        NightlyService service;
        service.publish(1, package_archives());
        QTemporaryDir games;
        const auto re7 = make_game_folder(games, "RE7");
        // A restore point written by hand, so the restore command has something to offer.
        write_file(re7 / "Backup" / "Morvane-Updater" / "RE7" / "manifest.json", R"({"game": "RE7"})");
        write_file(re7 / "Backup" / "Morvane-Updater" / "RE7" / "latest" / "openvr_api.dll", "openvr -1");
        // The restore rule runs at start-up, so Restore is offered before any check.
        auto window = open_window(service, {{"RE7", re7}});
        QCOMPARE(enabled(window->app->games.restore_buttons), QStringList{"RE7"});
        // Install needs a checked release; Restore does not.
        if (install) {
            window->app->page.check_release_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly release check complete"),
                                      WAIT_MS);
        }
        // Snapshots taken after the check, so only the effect of the refused command is compared.
        const auto workdir_before = snapshot_tree(window->workdir());
        const auto game_before = snapshot_tree(re7);
        const QString status_before = status(*window);
        // No yes answer is queued, so the confirmation is not accepted.
        window->dialogs->calls.clear();

        (install ? install_button(*window, "RE7") : restore_button(*window, "RE7"))->click();

        // The confirmation is the only dialog, and afterwards no folder operation runs and neither
        // folder has changed.
        QCOMPARE(window->dialogs->calls.size(), std::size_t{1});
        QCOMPARE(window->dialogs->calls.front().kind, QStringLiteral("yes_no"));
        QCOMPARE(window->app->running_folder_operations(), 0);
        QCOMPARE(status(*window), status_before);
        QCOMPARE(snapshot_tree(window->workdir()), workdir_before);
        QCOMPARE(snapshot_tree(re7), game_before);
    }

    void a_refused_command_shows_its_box_and_starts_nothing_data()
    {
        // Each row names a command, whether to check first, the archives of the release, the game
        // key and the box it must show.
        QTest::addColumn<bool>("check");
        QTest::addColumn<QStringList>("assets"); // of the checked release
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("box_kind");
        QTest::addColumn<QString>("box_text");
        // Adds one row under a name, with values in column order.
        const auto row = [](const char* name, bool check, const QStringList& assets, const QString& command,
                            const QString& key, const QString& box_kind, const QString& box_text) {
            QTest::newRow(name) << check << assets << command << key << box_kind << box_text;
        };
        const QStringList complete{"Morvane.zip", "VR.zip"};
        const QString check_first = "Check the nightly GitHub release first.";
        row("install before any check", false, complete, "install", "RE4", "info", check_first);
        row("release page before any check", false, complete, "page", "", "info", check_first);
        // RE2 has no folder and the release lacks VR.zip; the folder error shows that the folder
        // is checked before the assets.
        row("install without a valid folder, checked before the assets", true, {"Morvane.zip"}, "install", "RE2",
            "error", "RE2 root folder is not valid.");
        // With an empty archive list, the message lists both required names.
        row("install of a release without package assets", true, {}, "install", "RE4", "error",
            "The latest release is missing required asset(s): Morvane.zip, VR.zip");
        row("restore without a valid folder", false, complete, "restore", "RE2", "error",
            "RE2 root folder is not valid.");
        // RE4 has a folder but no manifest, so there is no restore point to offer.
        row("restore without a manifest", false, complete, "restore", "RE4", "info",
            "There is no saved restore point for RE4.");
    }

    void a_refused_command_shows_its_box_and_starts_nothing()
    {
        QFETCH(bool, check);
        QFETCH(QStringList, assets);
        QFETCH(QString, command);
        QFETCH(QString, key);
        QFETCH(QString, box_kind);
        QFETCH(QString, box_text);
        NightlyService service;
        service.publish(1, archives_named(assets));
        QTemporaryDir games;
        auto window = open_window(service, {{"RE4", make_game_folder(games, "RE4")}});
        if (check) {
            check_and_wait(*window);
        }
        const QString status_before = status(*window);
        const QStringList events_before = event_lines(*window);
        window->dialogs->calls.clear();

        App& app = *window->app;
        // Calls the handlers directly, so refusals are tested even where the row buttons would be
        // disabled.
        const std::map<QString, std::function<void()>> commands{
            {"install", [&] { app.on_install_game(key.toStdString()); }},
            {"restore", [&] { app.on_restore_game(key.toStdString()); }},
            {"page", [&] { app.on_open_release_page(); }},
        };
        // at() throws for an unknown command name, so a typo in a row fails the test.
        commands.at(command)();

        // Each refusal shows exactly its one box and leaves status, running operations and events
        // as they were.
        QCOMPARE(window->dialogs->calls, std::vector<ScriptedDialogs::Call>({{box_kind, box_text}}));
        QCOMPARE(app.running_folder_operations(), 0);
        QCOMPARE(status(*window), status_before);
        QCOMPARE(event_lines(*window), events_before);
    }

    void absent_release_fields_show_none_data()
    {
        // Compares a null tag with an empty one; every other text member is null in both rows.
        QTest::addColumn<bool>("null_tag");
        QTest::addColumn<QString>("tag_text");
        QTest::newRow("null tag") << true << "None";
        QTest::newRow("empty tag") << false << "";
    }

    void absent_release_fields_show_none()
    {
        QFETCH(bool, null_tag);
        QFETCH(QString, tag_text);
        NightlyService service;
        service.publish(1, package_archives());
        // Nulls the displayed text members of the release, keeping the assets, so the package is
        // still complete.
        service.amend({{"name", nullptr},
                       {"tag_name", null_tag ? Json() : Json("")},
                       {"published_at", nullptr},
                       {"html_url", nullptr}});
        QTemporaryDir games;
        auto window = open_window(service, {{"RE4", make_game_folder(games, "RE4")}});

        check_and_wait(*window);

        // A null member shows as "None"; an empty tag shows as empty text.
        QCOMPARE(window->app->page.release_var->get(), "Nightly Release: None (" + tag_text + ")");
        QCOMPARE(log_lines(*window).mid(0, 6), QStringList({"Latest nightly GitHub release checked successfully.",
                                                            "Release name: None", "Tag: " + tag_text, "Published: None",
                                                            "Page: None", "Required assets: Morvane.zip + VR.zip"}));
        // The release detail is left out of the event line.
        QCOMPARE(event_lines(*window).at(2),
                 QStringLiteral("check | RE4 | asset=Morvane.zip + VR.zip | result=update_available"));
        window->dialogs->calls.clear();
        // Without a page address the page button answers as if no release had been checked.
        window->app->page.release_page_button->click();
        QCOMPARE(window->dialogs->calls,
                 std::vector<ScriptedDialogs::Call>({{"info", "Check the nightly GitHub release first."}}));

        // The install still works; its log shows the tag as in the label and its event line omits
        // the release field.
        window->dialogs->yes_no_answers.push_back(true);
        install_button(*window, "RE4")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly install complete"), WAIT_MS);
        QVERIFY(log_lines(*window).contains("  Release: " + tag_text));
        QCOMPARE(event_lines(*window).last(),
                 QStringLiteral("install | RE4 | asset=Morvane.zip + VR.zip | result=success"));
    }

    void the_install_keeps_the_release_it_confirmed()
    {
        NightlyService service;
        service.publish(1, package_archives());
        const Json first_signature = service.package_signature();
        QTemporaryDir games;
        auto window_owner = open_window(service, {{"RE4", make_game_folder(games, "RE4")}});
        TestWindow& window = *window_owner;
        check_and_wait(window);
        // Publishes an incomplete second release that the check inside the confirmation will find.
        service.publish(2, archives_named({"Morvane.zip"}));

        // A check of the new, incomplete release completes while the confirmation is open.
        window.dialogs->yes_no_answers.push_back(true);
        // Runs while the confirmation is open; waiting until the label shows nightly-2 makes sure
        // the second check ended before the answer.
        window.dialogs->while_asking = [&] {
            window.app->page.check_release_button->click();
            // Checked below, once the install has ended.
            static_cast<void>(
                QTest::qWaitFor([&] { return window.app->page.release_var->get().contains("nightly-2"); }, WAIT_MS));
        };
        install_button(window, "RE4")->click();

        // Either final status is accepted here, so a failure is seen in the assertions below
        // rather than as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(status(window).endsWith("install complete") || status(window).endsWith("Error"),
                                 WAIT_MS);
        QCOMPARE(window.app->page.release_var->get(), QStringLiteral("Nightly Release: Nightly 2 (nightly-2)"));
        QCOMPARE(calls_of_kind(window, "error"), std::vector<ScriptedDialogs::Call>{});
        QCOMPARE(event_lines(window).last(),
                 QStringLiteral("install | RE4 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"));
        // The install used and recorded the release that was confirmed, not the one checked during
        // the question.
        QCOMPARE(dump(saved_state(window)["installed_assets"]), dump({{"RE4", first_signature}}));
    }

    void the_restore_rule_reads_the_manifest_data()
    {
        // The rows show which manifests offer Restore: no file, text that is not JSON, an array or
        // an empty object offer nothing; an object with other members does; a restore_available
        // member counts when it is true, non-zero, or non-empty text, array or object.
        QTest::addColumn<QString>("manifest"); // empty: none
        QTest::addColumn<bool>("offered");
        QTest::newRow("no manifest") << "" << false;
        QTest::newRow("not JSON") << R"({"game": )" << false;
        QTest::newRow("an array") << R"([{"game": "RE7"}])" << false;
        QTest::newRow("an empty object") << "{}" << false;
        QTest::newRow("no restore_available member") << R"({"game": "RE7"})" << true;
        QTest::newRow("available") << R"({"restore_available": true})" << true;
        QTest::newRow("a text") << R"({"restore_available": "no"})" << true;
        QTest::newRow("empty text") << R"({"restore_available": ""})" << false;
        QTest::newRow("one") << R"({"restore_available": 1})" << true;
        QTest::newRow("used") << R"({"restore_available": false})" << false;
        QTest::newRow("null") << R"({"restore_available": null})" << false;
        QTest::newRow("zero") << R"({"restore_available": 0.0})" << false;
        QTest::newRow("empty array") << R"({"restore_available": []})" << false;
        QTest::newRow("empty object") << R"({"restore_available": {}})" << false;
    }

    void the_restore_rule_reads_the_manifest()
    {
        QFETCH(QString, manifest);
        QFETCH(bool, offered);
        QTemporaryDir games;
        const auto re7 = make_game_folder(games, "RE7");
        // An empty manifest row writes no file at all.
        if (!manifest.isEmpty()) {
            write_file(re7 / "Backup" / "Morvane-Updater" / "RE7" / "manifest.json", manifest.toStdString());
        }

        // The restore rule runs at start-up, so no check is needed.
        TestWindow window(scan_finding({{"RE7", re7}}));

        QCOMPARE(enabled(window.app->games.restore_buttons), offered ? QStringList{"RE7"} : QStringList{});
    }

    void a_used_restore_point_fails_the_restore_and_records_nothing()
    {
        QTemporaryDir games;
        const auto re7 = make_game_folder(games, "RE7");
        // The manifest says the restore point is already used, while the backup file is still
        // there.
        write_file(re7 / "Backup" / "Morvane-Updater" / "RE7" / "manifest.json", R"({"restore_available": false})");
        write_file(re7 / "Backup" / "Morvane-Updater" / "RE7" / "latest" / "openvr_api.dll", "openvr -1");
        TestWindow window(scan_finding({{"RE7", re7}}));
        window.dialogs->yes_no_answers.push_back(true);

        // Restore is disabled for this manifest, so the handler is called directly; the queued yes
        // accepts the confirmation.
        window.app->on_restore_game("RE7");

        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Error"), WAIT_MS);
        QCOMPARE(window.dialogs->calls.back(),
                 ScriptedDialogs::Call(
                     {"error", "Restore failed: There is no active restore point for this game right now."}));
        // A failed restore leaves the row, the event log and the state file as they were.
        QCOMPARE(row_status(window, "RE7"), QStringLiteral("Not checked yet"));
        QVERIFY(event_lines(window).isEmpty());
        QVERIFY(!std::filesystem::exists(window.workdir() / "morvane_updater_state.json"));
    }

    void a_missing_download_is_an_http_error_and_leaves_the_row()
    {
        NightlyService service;
        // served is false, so both download addresses answer 404 while the check still succeeds.
        service.publish(1, package_archives(), false);
        QTemporaryDir games;
        const auto re2 = make_game_folder(games, "RE2");
        auto window = open_window(service, {{"RE2", re2}});
        window->app->page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        const QStringList events_before = event_lines(*window);
        window->dialogs->calls.clear();
        window->dialogs->yes_no_answers.push_back(true);

        install_button(*window, "RE2")->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Error"), WAIT_MS);
        QCOMPARE(window->dialogs->calls.back(), ScriptedDialogs::Call({"error", "HTTP error during install: 404"}));
        QCOMPARE(log_lines(*window).at(log_lines(*window).size() - 2),
                 QStringLiteral("HTTP error during install: 404"));
        // After the failure the row still offers the same install.
        QCOMPARE(row_status(*window, "RE2"), QStringLiteral("New download available"));
        QCOMPARE(enabled(window->app->games.install_buttons), QStringList{"RE2"});
        QCOMPARE(event_lines(*window), events_before);
        QCOMPARE(dump(saved_state(*window)["installed_assets"]), dump(Json::object()));
        // Only the two backup folders, made before downloading, are left behind; the game files
        // are unchanged.
        QCOMPARE(game_files(re2), (std::map<std::string, std::string>{{"game.exe", "game"},
                                                                      {"openvr_api.dll", "openvr 0"},
                                                                      {"Backup", "<dir>"},
                                                                      {"Backup/Morvane-Updater", "<dir>"}}));
        QVERIFY(window->app->page.download_progress->text().isEmpty());
    }

    // Another copy of the updater, which has not seen this install, installs the same build after it:
    // that changes nothing, and is not shown as a failure.
    void installing_the_installed_build_again_is_information()
    {
        NightlyService service;
        service.publish(1, package_archives());
        QTemporaryDir games;
        const auto re4 = make_game_folder(games, "RE4");
        auto window_owner = open_window(service, {{"RE4", re4}});
        TestWindow& window = *window_owner;
        window.app->page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        // One yes for the install; the second is left for the repeated install.
        window.dialogs->yes_no_answers = {true, true};
        install_button(window, "RE4")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly install complete"), WAIT_MS);
        const auto installed = snapshot_tree(re4);

        // Install is disabled after the install, so the handler is called directly, as another
        // updater would act.
        window.app->on_install_game("RE4");

        // The engine recognises the installed build and ends with its own status instead of an
        // error.
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly install: nothing to do"), WAIT_MS);
        const QString sentence = "This build (nightly-1) is already installed in " + path_to_qstring(re4) +
                                 ". Nothing was changed, and the restore point from before it is kept.";
        QCOMPARE(calls_of_kind(window, "info").back().text, sentence);
        QCOMPARE(calls_of_kind(window, "error").size(), std::size_t{0});
        // The sentence is logged once, prefixed with the game key.
        QCOMPARE(log_lines(window).filter(sentence), QStringList{"RE4: " + sentence});
        QCOMPARE(snapshot_tree(re4), installed);
    }

    void installs_on_one_folder_wait_for_each_other()
    {
        NightlyService service;
        const auto archives = package_archives();
        service.publish(1, archives);
        Gate gate;
        const std::string morvane_path = service.download_path("Morvane.zip");
        // The first download of the first archive stops halfway until the gate opens; later
        // requests for it are served at once.
        serve_stalling_first(service.server, morvane_path, archives.at("Morvane.zip"), gate.future());
        QTemporaryDir games;
        const auto re4 = make_game_folder(games, "RE4");
        const auto re7 = make_game_folder(games, "RE7");
        auto window_owner = open_window(service, {{"RE4", re4}, {"RE7", re7}});
        TestWindow& window = *window_owner;
        window.app->page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        window.dialogs->yes_no_answers = {true, true};

        // The first install stalls halfway through its first download; the line shows how far it came.
        install_button(window, "RE4")->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.app->page.download_progress->percent().has_value(), true, WAIT_MS);
        // The progress total is both archives together; for example, with archives of 400 and 300
        // bytes, half is 200 and the line would read 200 × 100 / 700 = 28 per cent, by integer
        // division.
        const auto package_bytes = archives.at("Morvane.zip").size() + archives.at("VR.zip").size();
        const auto half = archives.at("Morvane.zip").size() / 2;
        QCOMPARE(window.app->page.download_progress->text(), QStringLiteral("Downloaded %1 of %2 (%3%)")
                                                                 .arg(readable_size(half), readable_size(package_bytes))
                                                                 .arg(half * 100 / package_bytes));
        // The status stays on installing while the download is held.
        QCOMPARE(status(window), QStringLiteral("Status: Installing nightly package into RE4..."));

        // The row's buttons cannot start a second one meanwhile; an operation queued on the same folder
        // by other means waits and says so.
        QVERIFY(!install_button(window, "RE4")->isEnabled());
        // Written by the worker thread and read here after it ends, hence atomic.
        std::atomic<bool> second_saw_first_installed = false;
        // The work runs on a worker once the folder is free, and the returned step runs afterwards
        // with the App on the UI side; RE4's folder is busy, so this work waits.
        window.app->start_folder_operation(re4, "RE4", [&](const UiChannel&, SharedRecords&) -> FinalStep {
            // Reading the installed file tells whether this work ran only after the first install
            // finished.
            second_saw_first_installed = read_file(re4 / "dinput8.dll") == "morvane 1";
            return {[&](App&) { window.dialogs->show_info("second operation done"); }, "Second operation: "};
        });
        QTRY_COMPARE_WITH_TIMEOUT(
            status(window), QStringLiteral("Status: Waiting for the running install or restore of RE4 to finish..."),
            WAIT_MS);
        // An install into another folder runs meanwhile.
        install_button(window, "RE7")->click();
        // RE7 uses a different folder, so its install completes while RE4's is still held.
        QTRY_COMPARE_WITH_TIMEOUT(calls_of_kind(window, "info").size(), std::size_t{1}, WAIT_MS);
        QCOMPARE(calls_of_kind(window, "info").front().text, QStringLiteral("RE7 update installed successfully."));
        // Two requests so far: the held one and RE7's.
        QCOMPARE(service.server.request_count(morvane_path), std::size_t{2});
        // Both the held install and the waiting operation count as running.
        QTRY_COMPARE_WITH_TIMEOUT(window.app->running_folder_operations(), 2, WAIT_MS);

        gate.open();
        // Three info boxes: RE7, RE4 and the second operation.
        QTRY_COMPARE_WITH_TIMEOUT(calls_of_kind(window, "info").size(), std::size_t{3}, WAIT_MS);
        // The two final steps are posted from two threads, so they may show in either order; the second
        // operation's work itself ran only once the first install had finished.
        QStringList infos;
        for (const auto& call : calls_of_kind(window, "info")) {
            infos << call.text;
        }
        QVERIFY2(infos.contains("RE4 update installed successfully."), qPrintable(infos.join('\n')));
        QVERIFY2(infos.contains("second operation done"), qPrintable(infos.join('\n')));
        QVERIFY(second_saw_first_installed);
        // Still two requests: the held download resumed rather than starting again.
        QCOMPARE(service.server.request_count(morvane_path), std::size_t{2});
        QCOMPARE(calls_of_kind(window, "error").size(), std::size_t{0});
        const QStringList events = event_lines(window);
        QCOMPARE(events.filter(QRegularExpression("^install \\| RE4 ")).size(), 1);
        QCOMPARE(events.filter(QRegularExpression("^install \\| RE7 ")).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.app->page.download_progress->text().isEmpty(), WAIT_MS);
        QCOMPARE(read_file(re4 / "dinput8.dll"), std::string("morvane 1"));
    }

    void closing_during_an_install_asks_and_waits()
    {
        NightlyService service;
        const auto archives = package_archives();
        service.publish(1, archives);
        Gate gate;
        serve_stalling_first(service.server, service.download_path("Morvane.zip"), archives.at("Morvane.zip"),
                             gate.future());
        QTemporaryDir games;
        const auto re8 = make_game_folder(games, "RE8");
        auto window = open_window(service, {{"RE8", re8}});
        // The window must be shown for close() to reach its close handling.
        window->root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->root));
        window->app->page.check_release_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly release check complete"), WAIT_MS);
        window->dialogs->yes_no_answers = {true};
        // The first close answers Keep Open (2), the second Close When Finished (0).
        window->dialogs->choice_answers = {2, 0};
        install_button(*window, "RE8")->click();
        // A download percentage means the install is held halfway through its first download.
        QTRY_VERIFY_WITH_TIMEOUT(window->app->page.download_progress->percent().has_value(), WAIT_MS);
        window->dialogs->calls.clear();

        const ScriptedDialogs::Call question{"choice", CLOSE_DURING_DOWNLOAD_QUESTION};
        // close() returns false because the close was refused.
        QVERIFY(!window->root.close()); // "Keep Open": nothing happens
        QVERIFY(window->root.isVisible());
        QVERIFY(!window->root.close()); // "Close When Finished": the window stays until the install has ended
        QVERIFY(window->root.isVisible());
        QCOMPARE(window->dialogs->calls, std::vector<ScriptedDialogs::Call>({question, question}));

        gate.open();
        // Once the install ends, the deferred close hides the window.
        QTRY_VERIFY_WITH_TIMEOUT(!window->root.isVisible(), WAIT_MS);
        QCOMPARE(window->dialogs->calls.back(), ScriptedDialogs::Call({"info", "RE8 update installed successfully."}));
        QCOMPARE(event_lines(*window).last(),
                 QStringLiteral("install | RE8 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"));
    }

    // Runs the next test once for the Cancel button and once for closing the window.
    void cancelling_a_download_rolls_the_install_back_data()
    {
        QTest::addColumn<bool>("by_closing");
        QTest::newRow("the Cancel button") << false;
        QTest::newRow("closing the window") << true;
    }

    // A stopped download ends the install as any failure would, with nothing changed and nothing
    // recorded, and the player reads that it was cancelled; closing this way waits for the rollback.
    // The server holds the rest of the file back throughout.
    void cancelling_a_download_rolls_the_install_back()
    {
        QFETCH(bool, by_closing);
        NightlyService service;
        const auto archives = package_archives();
        service.publish(1, archives);
        Gate gate;
        serve_stalling_first(service.server, service.download_path("Morvane.zip"), archives.at("Morvane.zip"),
                             gate.future());
        QTemporaryDir games;
        const auto re2 = make_game_folder(games, "RE2");
        auto window = open_window(service, {{"RE2", re2}});
        window->root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->root));
        check_and_wait(*window);
        const QStringList events_before = event_lines(*window);
        const auto game_before = game_files(re2);
        window->dialogs->yes_no_answers = {true};
        // Choice 1 is Cancel Download and Close, used only in the closing row.
        window->dialogs->choice_answers = {1};
        window->dialogs->calls.clear();
        install_button(*window, "RE2")->click();
        DownloadProgressView& line = *window->app->page.download_progress;
        QTRY_VERIFY_WITH_TIMEOUT(line.percent().has_value(), WAIT_MS);
        // The bar shows the same percentage as the line.
        QCOMPARE(line.bar()->value(), *line.percent());
        QVERIFY(line.cancel_button()->isVisible() && line.cancel_button()->isEnabled());

        if (by_closing) {
            QVERIFY(!window->root.close()); // "Cancel Download and Close"
            QCOMPARE(window->dialogs->calls.back(), ScriptedDialogs::Call({"choice", CLOSE_DURING_DOWNLOAD_QUESTION}));
        } else {
            line.cancel_button()->click();
            // The Cancel button disables itself after one click.
            QVERIFY(!line.cancel_button()->isEnabled());
        }
        // The download is stalled halfway and stays so: a stopped download ends without waiting for data.
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Install cancelled."), WAIT_MS);
        // The cancellation is logged as the last line of text and shown in the status, with no
        // error or info box.
        QCOMPARE(log_lines(*window).at(log_lines(*window).size() - 2), QStringLiteral("Install cancelled."));
        QCOMPARE(calls_of_kind(*window, "error").size(), std::size_t{0});
        QCOMPARE(calls_of_kind(*window, "info").size(), std::size_t{0});
        // The rollback finishes before the operation stops counting as running.
        QTRY_COMPARE_WITH_TIMEOUT(window->app->running_folder_operations(), 0, WAIT_MS);
        auto unchanged = game_before; // the engine makes the backup folders before it downloads
        unchanged.insert({{"Backup", "<dir>"}, {"Backup/Morvane-Updater", "<dir>"}});
        QCOMPARE(game_files(re2), unchanged);
        // A cancelled install records no event and no installed package.
        QCOMPARE(event_lines(*window), events_before);
        QCOMPARE(dump(saved_state(*window)["installed_assets"]), dump(Json::object()));
        if (by_closing) {
            // Closing this way hides the window only after the rollback has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!window->root.isVisible(), WAIT_MS);
        } else {
            QVERIFY(window->root.isVisible());
            // After the Cancel button the download line is cleared and RE2 can be installed again.
            QTRY_VERIFY_WITH_TIMEOUT(line.text().isEmpty(), WAIT_MS);
            QTRY_COMPARE_WITH_TIMEOUT(enabled(window->app->games.install_buttons), QStringList{"RE2"}, WAIT_MS);
        }
    }

    // While an install of a folder waits or runs, nothing can start a second one on it: a second
    // confirmed install would back up the first one's files over the player's originals.
    void a_running_install_disables_its_folders_buttons()
    {
        NightlyService service;
        const auto archives = package_archives();
        service.publish(1, archives);
        Gate gate;
        const std::string morvane_path = service.download_path("Morvane.zip");
        serve_stalling_first(service.server, morvane_path, archives.at("Morvane.zip"), gate.future());
        QTemporaryDir games;
        const auto re4 = make_game_folder(games, "RE4");
        const auto re8 = make_game_folder(games, "RE8");
        // An earlier install's restore point, which a restore could take back to while the install works.
        write_file(re4 / "Backup" / "Morvane-Updater" / "RE4" / "latest" / "openvr_api.dll", "openvr -1");
        write_file(re4 / "Backup" / "Morvane-Updater" / "RE4" / "manifest.json",
                   R"({"game": "RE4", "overwritten_files": ["openvr_api.dll"]})");
        // RE7's field names RE4's folder as well: its buttons change the same folder.
        auto window_owner = open_window(service, {{"RE4", re4}, {"RE7", re4}, {"RE8", re8}});
        TestWindow& window = *window_owner;
        check_and_wait(window);
        // RE7 has no restore point of its own, because the manifest lies under RE4's name.
        QCOMPARE(enabled(window.app->games.install_buttons), QStringList({"RE4", "RE7", "RE8"}));
        QCOMPARE(enabled(window.app->games.restore_buttons), QStringList{"RE4"});
        // More yes answers than needed, so a second confirmation would be accepted rather than
        // stopping the test.
        window.dialogs->yes_no_answers = {true, true, true};

        install_button(window, "RE4")->click();
        // Disabling happens at once on the click, before the download starts, and covers every row
        // that shares the folder.
        QCOMPARE(enabled(window.app->games.install_buttons), QStringList{"RE8"});
        QTRY_VERIFY_WITH_TIMEOUT(window.app->page.download_progress->percent().has_value(), WAIT_MS);
        // A disabled button does nothing on click(), so no second confirmation is shown.
        install_button(window, "RE4")->click(); // the double click
        QCOMPARE(calls_of_kind(window, "yes_no").size(), std::size_t{1});

        // A check completing meanwhile applies the rules, which keep the folder's buttons disabled.
        allow_another_check(window);
        // The rules applied after this check must keep the busy folder's rows disabled.
        check_and_wait(window);
        QCOMPARE(enabled(window.app->games.install_buttons), QStringList{"RE8"});
        // Restore is disabled too while its folder is busy.
        QCOMPARE(enabled(window.app->games.restore_buttons), QStringList{});

        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Nightly install complete"), WAIT_MS);
        // When the install ends the rules run again: RE4 now offers Restore, and RE7, which has no
        // installed record of its own, offers Install.
        QTRY_COMPARE_WITH_TIMEOUT(enabled(window.app->games.restore_buttons), QStringList{"RE4"}, WAIT_MS);
        QCOMPARE(enabled(window.app->games.install_buttons), QStringList({"RE7", "RE8"}));
        // One download request shows that only one install ran.
        QCOMPARE(service.server.request_count(morvane_path), std::size_t{1});
        QCOMPARE(event_lines(window).filter(QRegularExpression("^install ")).size(), 1);
        // The restore point still holds the player's original file.
        QCOMPARE(read_file(re4 / "Backup" / "Morvane-Updater" / "RE4" / "latest" / "openvr_api.dll"),
                 std::string("openvr 0"));
    }

    void closing_during_a_check_quits_at_once()
    {
        NightlyService service;
        Gate gate;
        // The release endpoint blocks until the gate opens, so the check stays in flight.
        service.server.serve(LATEST_RELEASE_PATH,
                             [future = gate.future()](const httplib::Request&, httplib::Response& response) {
                                 future.wait();
                                 response.set_content("{}", "application/json");
                             });
        auto window = open_window(service, {});
        window->root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->root));
        window->app->page.check_release_button->click();
        // The request has reached the server, so the check is running.
        QTRY_COMPARE_WITH_TIMEOUT(service.server.request_count(LATEST_RELEASE_PATH), std::size_t{1}, WAIT_MS);
        // A handle the test keeps, so the worker count can still be read after the window is gone.
        const auto workers = window->app->worker_count();

        // A close during a check needs no question and succeeds at once.
        QVERIFY(window->root.close());
        QVERIFY(window->dialogs->calls.empty());
        // Destroying the window does not wait for the check to finish.
        window.reset(); // does not wait for the check

        // The check ends after the App is gone; what it posts is dropped.
        QCOMPARE(workers->running(), 1);
        // Releasing the request lets the check end after the App is gone.
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(workers->running(), 0, WAIT_MS);
        // Gives the event loop time to deliver anything the ended check posted, which must be
        // dropped safely.
        QTest::qWait(50);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(NightlyCommandsTest)
#include "nightly_commands_test.moc"
