// The renderer commands end to end against a release list and asset downloads on 127.0.0.1: check,
// install, restore, the rule of their buttons, what they save and log, their failures, and the
// warning when the restore would put its backup over a dinput8.dll that has changed since.
#include <map>

#include <QApplication>
#include <QPlainTextEdit>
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

// Ceiling for every QTRY wait on worker-driven results. The checks and installs finish on other
// threads, and the event loop must turn until the status changes.
constexpr int WAIT_MS = 20000;
// Path of the renderer release list on the local server. open_window points the app's Fennick
// releases URL here.
const std::string RELEASES_PATH = "/repos/Fennick/Morvane/releases";
// Path of the nightly latest-release endpoint. The nightly check in
// checks_are_limited_apart_from_nightly_checks calls it to show that its limiter history is kept
// apart from the renderer's.
const std::string NIGHTLY_PATH = "/repos/keldrith/Morvane-nightly/releases/latest";
// File name of the renderer asset. The check must pick it out by name from the release's assets,
// since another asset comes before it.
const std::string ASSET_NAME = "RE9_AFW_v3.zip";
const std::string ASSET_PATH = "/download/" + ASSET_NAME;

// Text of the two-button question the install asks before its yes/no confirmation.
// install_and_wait and the tests queue a true for it in two_button_answers.
const QString VR_MOD_QUESTION = QStringLiteral("This renderer requires that you've installed Brakemoor's VR Mod first."
                                               "\n\nCan you confirm that is the case?\n\nYes, Go Ahead / No, Wait");

// A zip with the proxy and plug-in under one folder, plus a readme. Each file's text is distinct,
// so file_text can tell afterwards which copy of dinput8.dll sits in the game folder.
std::string renderer_archive()
{
    // The contents "fennick proxy" and "fennick plugin" are the values the install and restore
    // assertions look for in the RE9 folder.
    return build_zip({{"RE9_AFW/dinput8.dll", "fennick proxy"},
                      {"RE9_AFW/FNAFWPlugin.dll", "fennick plugin"},
                      {"RE9_AFW/readme.txt", "-"}});
}

// Fennick's release list and the renderer asset, on a local server; a nightly release beside them.
class FennickService {
public:
    // Serves both endpoints at once, so a window can run either kind of check without further
    // setup.
    FennickService()
    {
        // Publishes the default archive, which sets `release` before anything reads signature().
        publish();
        // The nightly release has no assets; the tests only need its check to complete.
        server.serve_json(NIGHTLY_PATH, R"({"name": "Nightly 1", "tag_name": "nightly-1", "assets": []})");
    }

    // Lists an unrelated release first, then "RE9 AFW v3" carrying the renderer asset.
    void publish(const std::string& archive = renderer_archive())
    {
        // Rebuilds `release` from scratch, so any earlier edits to it are lost. Its size field is
        // the archive's real byte count, and that value also ends up in signature().
        release = {{"name", "RE9 AFW v3"},
                   {"tag_name", "v3"},
                   {"published_at", "2026-02-03T04:05:06Z"},
                   {"html_url", server.url("/releases/tag/v3")},
                   {"prerelease", false},
                   {"assets",
                    {{{"name", "Source.tar.gz"}, {"size", 1}, {"browser_download_url", server.url("/other")}},
                     {{"name", ASSET_NAME},
                      {"size", archive.size()},
                      {"updated_at", "2026-02-03T00:00:00Z"},
                      {"digest", nullptr},
                      {"browser_download_url", server.url(ASSET_PATH)}}}}};
        // Re-serves the list so it holds the new `release`. Then the asset path is served with the
        // same bytes whose size was just recorded.
        serve_list();
        server.serve_bytes(ASSET_PATH, archive);
    }

    // Serves a "Tools" release ahead of the renderer release. That release has no matching asset,
    // so the check has to pass over it and take the second entry.
    void serve_list()
    {
        const Json other = {{"name", "Tools"}, {"tag_name", "tools-1"}, {"assets", {{{"name", "tools.zip"}}}}};
        // Re-reads `release` each time it is called. Tests that edit `release` directly call this
        // to publish the change without resetting the archive.
        server.serve_json(RELEASES_PATH, Json::array({other, release}).dump());
    }

    // The renderer signature the state records for the published release.
    Json signature() const
    {
        // Index 1 is the renderer asset, because publish always lists Source.tar.gz first.
        const Json& asset = release["assets"][1];
        // Builds the members in this fixed order. dump comparisons against the saved fennick_asset
        // depend on that order as well as on the values.
        return {{"tag_name", release["tag_name"]},
                {"asset_name", asset["name"]},
                {"size", asset["size"]},
                {"updated_at", asset["updated_at"]},
                {"digest", asset["digest"]}};
    }

    // The server outlives every window opened on it, since open_window's lambda reads its URLs.
    LocalHttpServer server;
    Json release;
};

// A window whose start-up scan finds `re9` (when given) and whose release checks ask the service.
std::unique_ptr<TestWindow> open_window(const FennickService& service, std::optional<std::filesystem::path> re9)
{
    // With no folder the scan finds nothing. The RE9 row is then absent, and the install stays
    // disabled, as the "no folder" rule row shows.
    const auto found = re9 ? scan_finding({{"RE9", *re9}}) : scan_finding({});
    // The lambda captures the service by reference to fill in both URLs. The nightly URL is
    // redirected too, so no check leaves 127.0.0.1.
    return std::make_unique<TestWindow>(found, std::nullopt, [&](AppDependencies& dependencies) {
        dependencies.fennick_releases_url = service.server.url(RELEASES_PATH);
        dependencies.nightly_api_url = service.server.url(NIGHTLY_PATH);
    });
}

// An RE9 folder holding the game and the VR mod's dinput8.dll.
std::filesystem::path make_re9_folder(const QTemporaryDir& games)
{
    // The path is normalized so it compares equal to the paths the app builds when it writes into
    // or backs up this folder.
    const auto folder = normalize_path(to_path(games.path()) / "RE9");
    write_file(folder / "re9.exe", "game");
    // The "vr mod" text marks the original dinput8.dll. The backup and restore assertions expect
    // to find it again.
    write_file(folder / "dinput8.dll", "vr mod");
    return folder;
}

std::filesystem::path latest_dir(const std::filesystem::path& re9)
{
    // The backup folder the install writes into and the restore reads from. Both confirmation
    // texts name it.
    return re9 / "Backup" / "Morvane-Updater" / "RE9-Fennick" / "latest";
}

QString status(TestWindow& window)
{
    return window.app->page.status_var->get();
}

QString renderer_status(TestWindow& window)
{
    return window.app->renderer.fennick_status_var->get();
}

QStringList log_lines(TestWindow& window)
{
    // The output ends in a newline, so the split leaves an empty last element. That is why every
    // expected log list ends in "" and the failed-check test reads the second-to-last line.
    return window.app->page.output->toPlainText().split('\n');
}

// JSON records compare by their text, which keeps member order.
QString dump(const Json& value)
{
    return to_qstring(value.dump());
}

Json saved_state(TestWindow& window)
{
    // An absent state file loads as an empty Json. A missing member then reads as absent rather
    // than failing.
    return load_json_file(window.workdir() / "morvane_updater_state.json", Json());
}

// Which of the two renderer buttons are enabled: "install", "restore", both or none.
QStringList enabled_buttons(TestWindow& window)
{
    QStringList enabled;
    if (window.app->renderer.fennick_install_button->isEnabled()) {
        enabled << "install";
    }
    if (window.app->renderer.fennick_restore_button->isEnabled()) {
        enabled << "restore";
    }
    return enabled;
}

void allow_another_check(TestWindow& window)
{
    // The state is locked while it is edited, since workers read and write the same records under
    // this lock.
    std::lock_guard lock(window.app->records.state_lock);
    // Emptying the renderer history lets the limiter allow another check. The nightly history is
    // left untouched.
    window.app->records.state["fennick_release_check_history"] = Json::array();
}

// The status names the command that completed last; it is cleared first so an earlier completion of
// the same text is not taken for this one.
void check_and_wait(TestWindow& window)
{
    window.app->set_status(QString());
    window.app->renderer.fennick_check_button->click();
    QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick release check complete"), WAIT_MS);
}

void install_and_wait(TestWindow& window)
{
    // The answers are queued in the order the install asks its questions: first the two-button VR
    // mod question, then the yes/no to continue.
    window.dialogs->two_button_answers.push_back(true);
    window.dialogs->yes_no_answers.push_back(true);
    // Calls the slot rather than clicking the button. After an install and a fresh check the
    // install button is disabled, so a click would do nothing.
    window.app->on_install_fennick();
    QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick install complete"), WAIT_MS);
}

// A window whose RE9 folder has had the service's renderer installed, after a check.
std::unique_ptr<TestWindow> open_installed_window(const FennickService& service, const std::filesystem::path& re9)
{
    auto window = open_window(service, re9);
    check_and_wait(*window);
    install_and_wait(*window);
    return window;
}

QString install_question(const std::filesystem::path& re9)
{
    // Paragraphs are joined by blank lines, so the text must match the app's dialog exactly, paths
    // included.
    return QStringList{"This will download " + to_qstring(ASSET_NAME) + ", back up RE9's current dinput8.dll into:",
                       path_to_qstring(latest_dir(re9)),
                       "and then install the Fennick renderer into:", path_to_qstring(re9), "Continue?"}
        .join("\n\n");
}

QString restore_question(const std::filesystem::path& re9, const QString& note = {})
{
    // The optional note goes between the backup location and "Continue?", as in the
    // changed-dinput8.dll test.
    QStringList lines{"This will restore the original renderer for RE9 by putting the backed up dinput8.dll back "
                      "and removing FNAFWPlugin.dll if needed.",
                      "Backup location:", path_to_qstring(latest_dir(re9))};
    if (!note.isEmpty()) {
        lines << note;
    }
    return (lines << "Continue?").join("\n\n");
}

QString file_text(const std::filesystem::path& file)
{
    return std::filesystem::exists(file) ? QString::fromStdString(read_file(file)) : QStringLiteral("<none>");
}

} // namespace

class RendererCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Keeps the application alive when a test's window closes, so later slots can still open
    // windows.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void check_install_check_restore()
    {
        FennickService service;
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        auto window_owner = open_window(service, re9);
        TestWindow& window = *window_owner;
        App& app = *window.app;
        // Before any check no release is held, so neither button is enabled even though the RE9
        // folder is valid.
        QCOMPARE(enabled_buttons(window), QStringList{});
        // With no release held yet, the page button opens the fallback page instead of a release
        // page.
        app.renderer.fennick_page_button->click();
        QCOMPARE(window.dialogs->calls.back(),
                 ScriptedDialogs::Call({"open_url", to_qstring(FENNICK_RELEASE_PAGE_FALLBACK)}));
        // A marker line. The expected log below starts with it, which shows the check appends
        // exactly these lines after it.
        app.log("before check");

        // First check: nothing installed yet.
        check_and_wait(window);
        QCOMPARE(app.page.fennick_var->get(), QStringLiteral("Fennick Renderer: RE9 AFW v3 (v3)"));
        const QString page = to_qstring(service.release["html_url"].get<std::string>());
        QCOMPARE(
            log_lines(window),
            QStringList({"before check", "Fennick release checked successfully.", "Fennick release name: RE9 AFW v3",
                         "Fennick tag: v3", "Fennick published: 2026-02-03T04:05:06Z",
                         "Fennick asset: " + to_qstring(ASSET_NAME), "Fennick page: " + page, ""}));
        // Nothing is recorded as installed, so the release counts as new.
        QCOMPARE(renderer_status(window), QStringLiteral("New renderer download available"));
        QCOMPARE(enabled_buttons(window), QStringList{"install"});
        Json state = saved_state(window);
        // A successful check adds one entry to the renderer history and none to the nightly
        // history. fennick_asset appears only after an install.
        QCOMPARE(state["fennick_release_check_history"].size(), std::size_t{1});
        QVERIFY(!state.contains("fennick_asset"));
        QVERIFY(!state.contains("release_check_history"));
        // Once a release is held, the page button opens that release's html_url.
        app.renderer.fennick_page_button->click();
        QCOMPARE(window.dialogs->calls.back(), ScriptedDialogs::Call({"open_url", page}));
        window.dialogs->calls.clear();

        // Install, confirmed twice.
        window.dialogs->two_button_answers.push_back(true);
        // The two queued answers confirm the VR mod question and then the install question.
        window.dialogs->yes_no_answers.push_back(true);
        // With true, this marker is expected to be the first line of the output. That is why the
        // check lines from before no longer appear in the comparison.
        app.log("before install", true);
        app.renderer.fennick_install_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick install complete"), WAIT_MS);
        QCOMPARE(window.dialogs->calls,
                 std::vector<ScriptedDialogs::Call>({{"two_buttons", VR_MOD_QUESTION},
                                                     {"yes_no", install_question(re9)},
                                                     {"info", "Fennick renderer installed successfully for RE9."}}));
        // One file was backed up (the original dinput8.dll), and one was new to the folder
        // (FNAFWPlugin.dll). The readme is not counted in either total.
        QCOMPARE(log_lines(window), QStringList({"before install", "RE9 Fennick renderer: install complete.",
                                                 "  Asset: " + to_qstring(ASSET_NAME), "  Release: v3",
                                                 "  Backed up files: 1", "  New files added: 1", ""}));
        // After the install, the saved signature matches the held release and the plug-in is
        // present. Only the restore is offered.
        QCOMPARE(renderer_status(window), QStringLiteral("Installed / nothing new at this time"));
        QCOMPARE(enabled_buttons(window), QStringList{"restore"});
        // The install moves the pending signature into the saved state, so nothing is left
        // pending.
        QCOMPARE(dump(saved_state(window)["fennick_asset"]), dump(service.signature()));
        QVERIFY(!app.records.pending_fennick_signature);
        QCOMPARE(file_text(re9 / "dinput8.dll"), QStringLiteral("fennick proxy"));
        QCOMPARE(file_text(re9 / "FNAFWPlugin.dll"), QStringLiteral("fennick plugin"));
        // The backup holds the VR mod's dinput8.dll that the proxy replaced.
        QCOMPARE(file_text(latest_dir(re9) / "dinput8.dll"), QStringLiteral("vr mod"));
        // The download line clears itself some time after the install completes, so this is polled
        // and not read once.
        QTRY_VERIFY_WITH_TIMEOUT(app.page.download_progress->text().isEmpty(), WAIT_MS);

        // The same release again: nothing new.
        allow_another_check(window);
        check_and_wait(window);
        // The check reports nothing new, because the held release's signature equals the saved
        // fennick_asset and the plug-in is present.
        QCOMPARE(renderer_status(window), QStringLiteral("Nothing new at this time"));
        QCOMPARE(enabled_buttons(window), QStringList{"restore"});

        // Restore, confirmed: the VR mod's file is back and the plug-in gone.
        window.dialogs->calls.clear();
        window.dialogs->yes_no_answers.push_back(true);
        app.log("before restore", true);
        app.renderer.fennick_restore_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick restore complete"), WAIT_MS);
        QCOMPARE(window.dialogs->calls,
                 std::vector<ScriptedDialogs::Call>(
                     {{"yes_no", restore_question(re9)}, {"info", "RE9 original renderer restored successfully."}}));
        // The restore counts the dinput8.dll it put back and the plug-in it removed. These are the
        // same files the install backed up and added.
        QCOMPARE(log_lines(window),
                 QStringList({"before restore", "RE9 Fennick renderer: restore complete.",
                              "  Restored overwritten files: 1", "  Removed files added by Fennick install: 1", ""}));
        QCOMPARE(renderer_status(window), QStringLiteral("Restored original renderer"));
        // The installed signature stays; the plug-in is missing, so the install is offered again.
        QCOMPARE(enabled_buttons(window), QStringList{"install"});
        // The restore leaves fennick_asset as it was. A later check would still treat this release
        // as the one installed.
        QCOMPARE(dump(saved_state(window)["fennick_asset"]), dump(service.signature()));
        // snapshot_tree lists each path under the folder, with "<dir>" for directories.
        // Backup/Morvane-Updater remains but is empty, so the RE9-Fennick backup folder is gone
        // along with the plug-in.
        const std::map<std::string, std::string> restored{
            {"re9.exe", "game"}, {"dinput8.dll", "vr mod"}, {"Backup", "<dir>"}, {"Backup/Morvane-Updater", "<dir>"}};
        QCOMPARE(snapshot_tree(re9), restored);
        // No renderer command writes an event line.
        QVERIFY(!std::filesystem::exists(window.workdir() / "morvane_updater_events.log"));
    }

    void checks_are_limited_apart_from_nightly_checks()
    {
        FennickService service;
        auto window = open_window(service, std::nullopt);
        App& app = *window->app;
        // Clears the status first, as check_and_wait does, so an earlier nightly completion is not
        // mistaken for this one.
        const auto nightly_check = [&] {
            app.set_status(QString());
            app.page.check_release_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Nightly release check complete"),
                                      WAIT_MS);
        };

        // Renderer and nightly checks alternate: neither kind counts against the other.
        check_and_wait(*window);
        nightly_check();
        nightly_check();
        check_and_wait(*window);
        const Json state = saved_state(*window);
        // Each kind of check keeps its own history in the state, one entry per successful check.
        QCOMPARE(state["fennick_release_check_history"].size(), std::size_t{2});
        QCOMPARE(state["release_check_history"].size(), std::size_t{2});
        window->dialogs->calls.clear();

        // The refusal happens at once on the click, with no worker and no wait. That is why the
        // dialog is read without QTRY.
        app.renderer.fennick_check_button->click();

        QCOMPARE(window->dialogs->calls.size(), std::size_t{1});
        QCOMPARE(window->dialogs->calls[0].kind, QStringLiteral("info"));
        // The wait runs until the first renderer check leaves the hour, a few seconds from now.
        static const QRegularExpression wait_text(
            "^Fennick GitHub was checked recently\\.\n\nPlease wait 59 minutes [1-5]?\\d seconds before checking "
            "again\\.$");
        QVERIFY2(wait_text.match(window->dialogs->calls[0].text).hasMatch(),
                 qPrintable(window->dialogs->calls[0].text));
        // The refused check sent no request: the list was fetched only by the two allowed checks.
        QCOMPARE(service.server.request_count(RELEASES_PATH), std::size_t{2});

        // The exact wording, from a history of known age.
        {
            std::lock_guard lock(app.records.state_lock);
            // The history entries are Unix times in seconds. Two of them within the last hour are
            // enough for the limiter to refuse.
            const double now = unix_time_now();
            // The older entry leaves the hour after 3600 - 1000.5 = 2599.5 seconds, which is 43
            // minutes 19.5 seconds. The message drops the half second and shows 43 minutes 19
            // seconds.
            app.records.state["fennick_release_check_history"] = Json::array({now - 1000.5, now - 500});
        }
        window->dialogs->calls.clear();
        app.renderer.fennick_check_button->click();
        QCOMPARE(window->dialogs->calls,
                 std::vector<ScriptedDialogs::Call>(
                     {{"info", "Fennick GitHub was checked recently.\n\nPlease wait 43 minutes 19 seconds before "
                               "checking again."}}));
        // A refused check leaves the status from the last completed check in place.
        QCOMPARE(status(*window), QStringLiteral("Status: Fennick release check complete"));
    }

    void the_install_button_follows_its_rule_data()
    {
        // "valid" passes the RE9 folder to the scan, "missing" passes a path under it that does
        // not exist, and "empty" passes no folder at all.
        QTest::addColumn<QString>("folder"); // "valid", "empty" or "missing"
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("installed_signature_equal");
        QTest::addColumn<bool>("plugin_present");
        QTest::addColumn<bool>("install_enabled");
        QTest::addColumn<QString>("renderer_status"); // after the check
        // Each row gives the inputs, then the expected install button state and renderer status.
        // The install is enabled only with a valid folder, a held release, and either a differing
        // signature or a missing plug-in.
        QTest::newRow("no folder") << "empty" << true << false << false << false
                                   << "New renderer download available / RE9 folder missing";
        QTest::newRow("missing folder, nothing new")
            << "missing" << true << true << false << false << "Ready to install / RE9 folder missing";
        // Without a check, no release is held, so the install stays off even with a valid folder.
        QTest::newRow("no release held") << "valid" << false << false << false << false << "Not checked yet";
        QTest::newRow("new, plug-in present")
            << "valid" << true << false << true << true << "New renderer download available";
        QTest::newRow("new, no plug-in") << "valid" << true << false << false << true
                                         << "New renderer download available";
        QTest::newRow("nothing new, no plug-in") << "valid" << true << true << false << true << "Ready to install";
        // The only valid-folder row with the install off: the same release is already installed
        // and its plug-in is in place.
        QTest::newRow("nothing new, plug-in present")
            << "valid" << true << true << true << false << "Nothing new at this time";
    }

    void the_install_button_follows_its_rule()
    {
        QFETCH(QString, folder);
        QFETCH(bool, checked);
        QFETCH(bool, installed_signature_equal);
        QFETCH(bool, plugin_present);
        QFETCH(bool, install_enabled);
        // The column named renderer_status hides the helper of the same name. The helper is
        // therefore called as ::renderer_status below.
        QFETCH(QString, renderer_status);
        FennickService service;
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        if (plugin_present) {
            // A plug-in written before the window opens stands for an earlier install of the
            // renderer.
            write_file(re9 / "FNAFWPlugin.dll", "plugin");
        }
        std::optional<std::filesystem::path> found;
        if (folder == "valid") {
            found = re9;
        } else if (folder == "missing") {
            found = re9 / "missing";
        }
        auto window = open_window(service, found);
        if (installed_signature_equal) {
            std::lock_guard lock(window->app->records.state_lock);
            // Seeding the saved signature with the served release's own makes the check find
            // nothing new.
            window->app->records.state["fennick_asset"] = service.signature();
        }

        if (checked) {
            check_and_wait(*window);
        } else {
            // Without a check, the states are refreshed directly so the rule is applied to the
            // start-up scan alone.
            window->app->refresh_fennick_button_states();
        }

        QCOMPARE(window->app->renderer.fennick_install_button->isEnabled(), install_enabled);
        QCOMPARE(::renderer_status(*window), renderer_status);
        // No row has a backup in its folder, so the restore is never offered.
        QVERIFY(!window->app->renderer.fennick_restore_button->isEnabled());
    }

    void answering_no_changes_nothing_data()
    {
        QTest::addColumn<QString>("command"); // "install" or "restore"
        QTest::addColumn<bool>("vr_mod_confirmed");
        QTest::addColumn<QStringList>("questions"); // the kinds of question asked
        // "No, Wait" on the VR mod question stops the install before its yes/no question.
        // Answering yes there leads to the yes/no question, where the install is declined.
        QTest::newRow("install, No, Wait") << "install" << false << QStringList{"two_buttons"};
        QTest::newRow("install, No") << "install" << true << QStringList{"two_buttons", "yes_no"};
        QTest::newRow("restore, No") << "restore" << true << QStringList{"yes_no"};
    }

    void answering_no_changes_nothing()
    {
        QFETCH(QString, command);
        QFETCH(bool, vr_mod_confirmed);
        QFETCH(QStringList, questions);
        FennickService service;
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        // A real install comes first, so the restore has a backup to act on and the decline has
        // something to leave alone.
        auto window = open_installed_window(service, re9);
        allow_another_check(*window);
        check_and_wait(*window);
        // Snapshots taken before the command. Each one must be unchanged after a declined command.
        const auto folder_before = snapshot_tree(re9);
        const auto workdir_before = snapshot_tree(window->workdir());
        const QString log_before = window->app->page.output->toPlainText();
        const QStringList buttons_before = enabled_buttons(*window);
        window->dialogs->calls.clear();
        // Only the VR mod answer is queued. The yes/no question, where asked, is expected to come
        // back No, and the restore ignores the two-button answer.
        window->dialogs->two_button_answers.push_back(vr_mod_confirmed);

        if (command == "install") {
            // Calls the slot, since the install button is disabled here after the re-check.
            window->app->on_install_fennick();
        } else {
            window->app->renderer.fennick_restore_button->click();
        }

        QStringList asked;
        for (const auto& call : window->dialogs->calls) {
            asked << call.kind;
        }
        QCOMPARE(asked, questions);
        // A declined command starts no worker, so everything below can be compared at once without
        // waiting.
        QCOMPARE(window->app->running_workers(), 0);
        QCOMPARE(snapshot_tree(re9), folder_before);
        QCOMPARE(snapshot_tree(window->workdir()), workdir_before);
        QCOMPARE(window->app->page.output->toPlainText(), log_before);
        // The status still names the re-check, so the declined command did not set it.
        QCOMPARE(status(*window), QStringLiteral("Status: Fennick release check complete"));
        QCOMPARE(enabled_buttons(*window), buttons_before);
    }

    void a_failed_check_keeps_the_held_release_data()
    {
        QTest::addColumn<QString>("failure"); // "403" or "no match"
        QTest::addColumn<QString>("message");
        // Two ways a check can fail: the list request returns 403, or the list has no asset the
        // check accepts.
        QTest::newRow("status 403") << "403"
                                    << "HTTP error while checking Fennick release: 403";
        QTest::newRow("no matching asset")
            << "no match"
            << "Error while checking Fennick release: Could not find a matching RE9 AFW zip asset on Fennick's "
               "releases page.";
    }

    void a_failed_check_keeps_the_held_release()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        FennickService service;
        const Json held_signature = service.signature();
        QTemporaryDir games;
        auto window = open_window(service, make_re9_folder(games));
        check_and_wait(*window);
        if (failure == "403") {
            // From now on the list path answers 403 instead of the release list.
            service.server.serve_status(RELEASES_PATH, 403);
        } else {
            // Renaming the asset to a .7z leaves no zip asset the check will take, while the rest
            // of the release is unchanged.
            service.release["assets"][1]["name"] = "RE9_AFW_v3.7z";
            service.serve_list();
        }
        window->dialogs->calls.clear();

        window->app->renderer.fennick_check_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Error"), WAIT_MS);
        QCOMPARE(window->dialogs->calls, std::vector<ScriptedDialogs::Call>({{"error", message}}));
        // The second-to-last element is the last logged line, because the split leaves an empty
        // string after the final newline.
        QCOMPARE(log_lines(*window).at(log_lines(*window).size() - 2), message);
        // The release from the earlier successful check is still held and shown, with its install
        // still offered.
        QCOMPARE(window->app->page.fennick_var->get(), QStringLiteral("Fennick Renderer: RE9 AFW v3 (v3)"));
        QCOMPARE(renderer_status(*window), QStringLiteral("New renderer download available"));
        QCOMPARE(enabled_buttons(*window), QStringList{"install"});
        QVERIFY(window->app->fennick_release_data);
        QCOMPARE(dump(window->app->fennick_release_data->asset.name), dump(ASSET_NAME));
        // The signature pending from the first check survives the failed one.
        QCOMPARE(dump(*window->app->records.pending_fennick_signature), dump(held_signature));
        // The failed check adds no entry to the renderer history.
        QCOMPARE(saved_state(*window)["fennick_release_check_history"].size(), std::size_t{1});
    }

    void a_pre_release_without_a_name_is_shown_so()
    {
        FennickService service;
        // A null name is shown as "None", and a pre-release adds a suffix after the tag.
        service.release["name"] = nullptr;
        service.release["prerelease"] = true;
        service.serve_list();
        auto window = open_window(service, std::nullopt);

        check_and_wait(*window);

        QCOMPARE(window->app->page.fennick_var->get(), QStringLiteral("Fennick Renderer: None (v3) pre-release"));
        QVERIFY(log_lines(*window).contains("Fennick release name: None"));
    }

    void install_failures_change_no_state_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // Three failures, each at a different step: the game folder lacks dinput8.dll, the package
        // lacks the plug-in, or the asset download is refused.
        QTest::newRow("no VR mod") << "no dinput8.dll"
                                   << "Fennick install failed: RE9 root does not currently contain dinput8.dll. Please "
                                      "make sure Brakemoor's VR mod is already installed first.";
        QTest::newRow("plug-in missing from the package")
            << "no plug-in"
            << "Fennick install failed: The downloaded Fennick zip did not contain the expected file(s): "
               "FNAFWPlugin.dll";
        QTest::newRow("download refused") << "404"
                                          << "HTTP error during Fennick install: 404";
    }

    void install_failures_change_no_state()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        FennickService service;
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        if (failure == "no dinput8.dll") {
            // Removing dinput8.dll after the folder is made means the scan still finds RE9, but
            // the install finds no VR mod file to back up.
            std::filesystem::remove(re9 / "dinput8.dll");
        } else if (failure == "no plug-in") {
            // This package holds only dinput8.dll, at the zip's root. Republishing also updates
            // the advertised size to match it.
            service.publish(build_zip({{"dinput8.dll", "fennick proxy"}}));
        } else {
            // The release list stays as it is, but the asset download answers 404.
            service.server.serve_status(ASSET_PATH, 404);
        }
        auto window = open_window(service, re9);
        check_and_wait(*window);
        // Taken after the check, so the comparison below covers only what the failed install might
        // have written.
        const Json state_before = saved_state(*window);
        window->dialogs->calls.clear();
        window->dialogs->two_button_answers.push_back(true);
        window->dialogs->yes_no_answers.push_back(true);

        window->app->renderer.fennick_install_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Error"), WAIT_MS);
        QCOMPARE(window->dialogs->calls.back(), ScriptedDialogs::Call({"error", message}));
        // A failed install leaves the state file exactly as it was, including the absence of
        // fennick_asset.
        QCOMPARE(dump(saved_state(*window)), dump(state_before));
        // The pending signature is kept, so a later install can still record the release.
        QVERIFY(window->app->records.pending_fennick_signature);
        QCOMPARE(renderer_status(*window), QStringLiteral("New renderer download available"));
        QCOMPARE(enabled_buttons(*window), QStringList{"install"});
        QVERIFY(!std::filesystem::exists(re9 / "FNAFWPlugin.dll"));
        // The download line clears even after a failure.
        QTRY_VERIFY_WITH_TIMEOUT(window->app->page.download_progress->text().isEmpty(), WAIT_MS);
    }

    void the_restore_names_a_dinput8_dll_changed_since_the_install()
    {
        FennickService service;
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        auto window = open_installed_window(service, re9);
        // A nightly install or restore of RE9 has since put its own dinput8.dll there.
        write_file(re9 / "dinput8.dll", "morvane nightly");
        window->dialogs->calls.clear();
        window->dialogs->yes_no_answers.push_back(true);

        window->app->renderer.fennick_restore_button->click();

        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Status: Fennick restore complete"), WAIT_MS);
        const QString note = QStringLiteral(
            "Note: dinput8.dll in the RE9 folder has changed since the Fennick renderer was installed (another install "
            "may have replaced it), and restoring will overwrite it with the older backup.");
        // Only the first call is compared. The note sits between the backup location and
        // "Continue?".
        QCOMPARE(window->dialogs->calls.front(), ScriptedDialogs::Call({"yes_no", restore_question(re9, note)}));
        // The player decided knowingly: the backup is put back.
        QCOMPARE(file_text(re9 / "dinput8.dll"), QStringLiteral("vr mod"));
    }

    void an_install_or_restore_of_re9_disables_both_buttons_until_it_ends()
    {
        FennickService service;
        // Built once more so the stalling server can serve the same bytes the release advertises.
        const std::string archive = renderer_archive();
        QTemporaryDir games;
        const auto re9 = make_re9_folder(games);
        auto window_owner = open_installed_window(service, re9);
        TestWindow& window = *window_owner;
        QCOMPARE(enabled_buttons(window), QStringList{"restore"});

        // Another install stalls halfway through its download, which the download line shows.
        Gate install_gate;
        // The next download of the asset sends half the archive and then waits on the gate.
        serve_stalling_first(service.server, ASSET_PATH, archive, install_gate.future());
        window.dialogs->two_button_answers.push_back(true);
        window.dialogs->yes_no_answers.push_back(true);
        window.app->on_install_fennick();
        // Both buttons turn off as soon as the slot returns, before the download has started.
        QCOMPARE(enabled_buttons(window), QStringList{});
        // The percent becomes known once the first half has arrived, so the text below is stable
        // while the gate is shut.
        QTRY_VERIFY_WITH_TIMEOUT(window.app->page.download_progress->percent().has_value(), WAIT_MS);
        // For a 301-byte archive, this is 150 bytes of 301, with 150 * 100 / 301 = 49 percent in
        // integer division.
        QCOMPARE(window.app->page.download_progress->text(),
                 QStringLiteral("Downloaded %1 of %2 (%3%)")
                     .arg(readable_size(archive.size() / 2), readable_size(archive.size()))
                     .arg(archive.size() / 2 * 100 / archive.size()));
        QCOMPARE(status(window), QStringLiteral("Status: Installing Fennick renderer into RE9..."));
        install_gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick install complete"), WAIT_MS);
        // The buttons come back only after the install has ended, so this is polled.
        QTRY_COMPARE_WITH_TIMEOUT(enabled_buttons(window), QStringList{"restore"}, WAIT_MS);

        // A restore pressed while a third install stalls waits for it, then puts back what that install
        // backed up: the proxy of the install before it.
        Gate restore_gate;
        serve_stalling_first(service.server, ASSET_PATH, archive, restore_gate.future());
        window.dialogs->two_button_answers.push_back(true);
        // Assigned rather than appended: one yes for this install's confirmation, and one for the
        // restore started below.
        window.dialogs->yes_no_answers = {true, true};
        window.app->on_install_fennick();
        QTRY_VERIFY_WITH_TIMEOUT(window.app->page.download_progress->percent().has_value(), WAIT_MS);
        // Started while the install's download is still stalled, so the restore must queue behind
        // it.
        window.app->on_restore_fennick();
        QTRY_COMPARE_WITH_TIMEOUT(
            status(window), QStringLiteral("Status: Waiting for the running install or restore of RE9 to finish..."),
            WAIT_MS);
        // Both buttons stay off while the restore waits.
        QCOMPARE(enabled_buttons(window), QStringList{});
        restore_gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Status: Fennick restore complete"), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(window.app->running_folder_operations(), 0, WAIT_MS);
        // The third install backed up the proxy written by the second, so that proxy is what the
        // restore puts back.
        QCOMPARE(file_text(re9 / "dinput8.dll"), QStringLiteral("fennick proxy"));
        // The plug-in was already present when the third install ran. It is not among that
        // install's added files, so the restore keeps it.
        QCOMPARE(file_text(re9 / "FNAFWPlugin.dll"), QStringLiteral("fennick plugin"));
    }
};

QTEST_MAIN(RendererCommandsTest)
#include "renderer_commands_test.moc"
