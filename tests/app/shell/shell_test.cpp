// The window's shell: page scrolling, the activity log, the error path, task dispatch, the header
// and what the window shows at start.
#include <chrono>
#include <limits>
#include <thread>

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include "app/platform/qt_dialogs.h"
#include "app/shell/window_size.h"
#include "app/widgets/wheel_accumulator.h"
#include "core/errors.h"
#include "tests/app/support/test_window.h"

using namespace morvane;
using namespace morvane::testing;

// Registering std::exception_ptr with Qt's meta-type system lets QTest::addColumn use it as a
// column type in the worker-failure data table.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Blocks the UI thread, without running posted tasks, until every worker has ended.
bool wait_for_workers(const App& app)
{
    // Polls every 5 ms for up to 10000 ms, about ten seconds, and returns false if workers are
    // still running by then. It sleeps instead of calling QTest::qWait so that no posted UI task
    // runs while it waits; the ordering tests depend on this.
    for (int waited_ms = 0; waited_ms < 10000; waited_ms += 5) {
        if (app.running_workers() == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Returns true only when the file opens and every byte is written, so a short write counts as a
// failure. It places bytes that are not a valid image where the window looks for its header or
// icon.
bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Searches every QLabel below root, since findChildren is recursive by default, and returns the
// first whose text matches exactly, or nullptr. A label with an added prefix or suffix does not
// match.
QLabel* label_with_text(QWidget& root, const QString& text)
{
    for (auto* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot with the
// same name minus that suffix, and QFETCH reads each row's columns there.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Deltas use Qt's angle units, where 120 is one notch. Rotating away from the user (positive)
    // gives negative steps, meaning scroll up. Partial notches truncate toward zero, so 180 gives
    // -1 and 119 gives 0. For the minimum int, -2147483648 / 120 truncates to -17895697, so the
    // expected result is 17895697; this checks that the sign is flipped without overflowing.
    void wheel_steps_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("steps");
        QTest::newRow("one notch away scrolls one unit up") << 120 << -1;
        QTest::newRow("three notches toward scroll three down") << -360 << 3;
        QTest::newRow("half a notch does nothing") << 60 << 0;
        QTest::newRow("half a notch back does nothing") << -60 << 0;
        QTest::newRow("just under a notch does nothing") << 119 << 0;
        QTest::newRow("just under a notch back does nothing") << -119 << 0;
        QTest::newRow("a notch and a half is one unit") << 180 << -1;
        QTest::newRow("a notch and a half back is one unit") << -180 << 1;
        QTest::newRow("no rotation") << 0 << 0;
        QTest::newRow("the most negative rotation") << std::numeric_limits<int>::min() << 17895697;
    }

    void wheel_steps()
    {
        QFETCH(int, delta);
        QFETCH(int, steps);
        QCOMPARE(wheel_scroll_steps(delta), steps);
    }

    // The wheel event goes to the detect button, not to the scroll area, so it only passes if the
    // page's scrolling handles wheels over child widgets. The maximum check ensures the page can
    // move two steps without being clamped.
    void wheel_over_any_widget_scrolls_the_page()
    {
        TestWindow window;
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        QScrollBar* page = window.app->page.main_scrollbar;
        QVERIFY(page->maximum() > 2 * page->singleStep());

        const QPointF at(5, 5);
        // The pixel delta is an empty QPoint, so only the angle delta of -240 (two notches toward
        // the user) applies, giving two single steps down.
        QWheelEvent two_notches_down(at, window.app->page.detect_button->mapToGlobal(at), QPoint(), QPoint(0, -240),
                                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.app->page.detect_button, &two_notches_down);
        QCOMPARE(page->value(), 2 * page->singleStep());
    }

    // A single WheelAccumulator keeps the leftover rotation between calls. With nine deltas of 15,
    // the eighth brings the total to 120 and gives -1, and the ninth leaves 15, so it gives 0.
    // With -90, 60, 60, the change of direction drops the -90, so the second 60 completes a notch.
    // With the minimum int, 17895697 * 120 is 2147483640, leaving a rest of -8. Adding -112 then
    // makes -120, which gives one step.
    void wheel_rotations_add_up_to_steps_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("notches step as they always did") << QList<int>{120, -360, 120} << QList<int>{-1, 3, -1};
        QTest::newRow("two half notches make one step") << QList<int>{-60, -60} << QList<int>{0, 1};
        QTest::newRow("eighths of a notch from a fine wheel")
            << QList<int>{15, 15, 15, 15, 15, 15, 15, 15, 15} << QList<int>{0, 0, 0, 0, 0, 0, 0, -1, 0};
        QTest::newRow("the rest of a notch and a half is kept") << QList<int>{180, 60} << QList<int>{-1, -1};
        QTest::newRow("turning back drops the rest") << QList<int>{-90, 60, 60} << QList<int>{0, 0, -1};
        QTest::newRow("the most negative rotation")
            << QList<int>{std::numeric_limits<int>::min(), -112} << QList<int>{17895697, 1};
    }

    void wheel_rotations_add_up_to_steps()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(QList<int>, steps);
        WheelAccumulator wheel;
        QList<int> taken;
        for (const int delta : deltas) {
            taken << wheel.steps(delta);
        }
        QCOMPARE(taken, steps);
    }

    // A touchpad that reports pixels scrolls the page by them, however small the rotation it reports.
    void touchpad_pixels_scroll_the_page()
    {
        TestWindow window;
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        QScrollBar* page = window.app->page.main_scrollbar;
        QVERIFY(page->maximum() > 100);

        const QPointF at(5, 5);
        for (int event = 0; event < 5; ++event) {
            QWheelEvent swipe(at, window.app->page.detect_button->mapToGlobal(at), QPoint(0, -7), QPoint(0, -10),
                              Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(window.app->page.detect_button, &swipe);
        }
        QCOMPARE(page->value(), 35);
    }

    // Each log line ends with a newline. With clear set, the earlier text is removed before the
    // new line is written.
    void log_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appends after what is there") << false << "earlier\nlatest\n";
        QTest::newRow("clear leaves exactly the new line") << true << "latest\n";
    }

    void log()
    {
        QFETCH(bool, clear);
        QFETCH(QString, expected);
        TestWindow window;
        window.app->log("earlier");
        window.app->log("latest", clear);
        QCOMPARE(window.app->page.output->toPlainText(), expected);
    }

    // The window must be shown so the log has real geometry. With 80 lines, its scrollbar gets a
    // range, and the value must sit at the maximum so the newest line stays in view.
    void log_scrolls_to_its_end()
    {
        TestWindow window;
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        for (int line = 0; line < 80; ++line) {
            window.app->log(QStringLiteral("line %1").arg(line));
        }
        QScrollBar* scrollbar = window.app->page.output->verticalScrollBar();
        QVERIFY(scrollbar->maximum() > 0);
        QCOMPARE(scrollbar->value(), scrollbar->maximum());
    }

    // Covers a short word whose last glyph may draw beyond its advance, a short ready text, and
    // one wide enough that it must wrap.
    void status_card_shows_the_whole_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a word with an overhanging last letter") << "Error";
        QTest::newRow("ready") << "Ready";
        QTest::newRow("a text longer than the wrap length")
            << "Checking the latest nightly release on GitHub and comparing every game's package...";
    }

    // The App Status text wraps only where it is wider than 360 pixels, and never loses its last word.
    void status_card_shows_the_whole_text()
    {
        // The label is found by its full text, so the "Status: " prefix is part of what is
        // checked.
        QFETCH(QString, text);
        TestWindow window;
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        window.app->set_status(text);
        QLabel* label = label_with_text(window.root, "Status: " + text);
        QVERIFY(label != nullptr);
        // Laid out for the new text, in width and then in height.
        QTRY_VERIFY(label->width() == label->sizeHint().width() &&
                    label->height() >= label->heightForWidth(label->width()));
        QVERIFY(label->width() <= 360);
        // The text's ink width is measured with boundingRect. When it fits within 360 pixels, the
        // height at the label's width must equal the height with no width limit. That means a
        // single line: a wrap here would push the last word onto a clipped second line.
        if (label->fontMetrics().boundingRect(label->text()).width() < 360) {
            QCOMPARE(label->heightForWidth(label->width()), label->heightForWidth(QWIDGETSIZE_MAX));
        }
    }

    // The two prefixes are passed together. From the expected texts, HttpStatusError(404) takes
    // the HTTP prefix and shows its status number, while UserError and std::runtime_error take the
    // general prefix followed by their message.
    void worker_failure_reaches_the_error_path_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("HTTP status") << std::make_exception_ptr(HttpStatusError(404))
                                     << "HTTP error while testing: 404";
        QTest::newRow("engine sentence") << std::make_exception_ptr(
                                                UserError("The selected game folder does not exist."))
                                         << "Testing failed: The selected game folder does not exist.";
        QTest::newRow("file-system error")
            << std::make_exception_ptr(std::runtime_error("disk full")) << "Testing failed: disk full";
    }

    void worker_failure_reaches_the_error_path()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, text);
        TestWindow window;
        App& app = *window.app;
        // Logging an earlier line first shows that a failure appends to the log instead of
        // clearing it.
        app.log("earlier");

        app.start_worker([failure](const UiChannel& ui) {
            ui.post_failure(failure, {"Testing failed: ", "HTTP error while testing: "});
        });

        // QTRY_COMPARE spins the event loop until the worker's posted failure has been handled.
        // After that, the log line and the single error dialog must carry exactly the same text.
        QTRY_COMPARE(app.page.status_var->get(), QStringLiteral("Status: Error"));
        QCOMPARE(app.page.output->toPlainText(), "earlier\n" + text + "\n");
        const std::vector<ScriptedDialogs::Call> expected_calls{{"error", text}};
        QCOMPARE(window.dialogs->calls, expected_calls);
    }

    // The worker queues two UI tasks and ends. wait_for_workers blocks without running them, so
    // ran is still empty afterwards. QTRY_COMPARE then lets the queue drain, and the tasks must
    // run in the order they were posted. The first entry records the status as the first task left
    // it, including its "Status: " prefix.
    void progress_runs_before_completion_when_both_are_waiting()
    {
        TestWindow window;
        App& app = *window.app;
        QStringList ran;
        app.start_worker([&ran](const UiChannel& ui) {
            ui.post([&ran](App& app) {
                app.set_status("Working...");
                ran << app.page.status_var->get();
            });
            ui.post([&ran](App& app) {
                app.log("Work complete");
                ran << QStringLiteral("completion");
            });
        });
        QVERIFY(wait_for_workers(app));
        QVERIFY(ran.isEmpty());

        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran, QStringList({"Status: Working...", "completion"}));
    }

    // Each worker is waited for before the next one starts, so their posts are queued in start
    // order. The status line ends up showing whichever post ran last.
    void later_post_wins_the_status_line()
    {
        TestWindow window;
        App& app = *window.app;
        QStringList ran;
        for (const QString& progress : {QStringLiteral("First..."), QStringLiteral("Second...")}) {
            app.start_worker([&ran, progress](const UiChannel& ui) {
                ui.post([&ran, progress](App& app) {
                    app.set_status(progress);
                    ran << progress;
                });
            });
            QVERIFY(wait_for_workers(app));
        }

        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(app.page.status_var->get(), QStringLiteral("Status: Second..."));
    }

    // The first step throws. The second must still run, which shows that a throwing step does not
    // stop the queue from processing later steps.
    void a_failing_ui_step_leaves_the_window_usable()
    {
        TestWindow window;
        App& app = *window.app;
        app.ui_channel().post([](App&) { throw std::runtime_error("broken step"); });
        app.ui_channel().post([](App& app) { app.set_status("Still running"); });
        QTRY_COMPARE(app.page.status_var->get(), QStringLiteral("Status: Still running"));
    }

    // A failed step says what failed, through the one error path, and the status leaves its "...ing".
    void a_failing_ui_step_reaches_the_error_path()
    {
        // The "...ing" status is set first so the test can see it change to Error. The prefix
        // passed to post comes before the exception's message in both the dialog and the log. The
        // log holds only that line because nothing else was logged.
        TestWindow window;
        App& app = *window.app;
        app.set_status("Checking...");
        app.ui_channel().post([](App&) { throw std::runtime_error("disk full"); }, "The check finished, but: ");

        QTRY_COMPARE(app.page.status_var->get(), QStringLiteral("Status: Error"));
        const std::vector<ScriptedDialogs::Call> expected{{"error", "The check finished, but: disk full"}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(app.page.output->toPlainText(), QStringLiteral("The check finished, but: disk full\n"));
    }

    // A command that fails on the UI thread is not silent: the error path names the button pressed.
    void a_failing_command_names_its_button()
    {
        TestWindow window;
        App& app = *window.app;
        // release_data holds a URL so the button has something to open. The scripted shell_failure
        // then makes opening it fail.
        NightlyRelease release;
        release.html_url = "https://example.invalid/releases/nightly";
        app.release_data = release;
        window.dialogs->shell_failure = "no browser is set up";

        app.page.release_page_button->click();

        QPushButton* button = app.page.release_page_button;
        // The expected name is the accessible name when one is set, otherwise the visible button
        // text.
        const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        const std::vector<ScriptedDialogs::Call> expected{{"open_url", "https://example.invalid/releases/nightly"},
                                                          {"error", name + " failed: no browser is set up"}};
        QCOMPARE(window.dialogs->calls, expected);
        QCOMPARE(app.page.status_var->get(), QStringLiteral("Status: Error"));
    }

    void a_cancelled_worker_says_so_without_an_error_box()
    {
        TestWindow window;
        App& app = *window.app;

        // A cancellation is reported through post_failure like any other failure. It must set the
        // status and log line to "Install cancelled." and show no dialog, which is why
        // dialogs->calls stays empty.
        app.start_worker([](const UiChannel& ui) {
            ui.post_failure(std::make_exception_ptr(OperationCancelled()), {"Install failed: ", "HTTP error: "});
        });

        QTRY_COMPARE(app.page.status_var->get(), QStringLiteral("Status: Install cancelled."));
        QCOMPARE(app.page.output->toPlainText(), QStringLiteral("Install cancelled.\n"));
        QVERIFY(window.dialogs->calls.empty());
    }

    // Texts from the network and from file names show as written, never as markup.
    void shown_texts_are_plain_text()
    {
        TestWindow window;
        App& app = *window.app;
        // The tags, image source and link only appear as written if nothing interprets the text as
        // rich text.
        const QString markup = R"(<b>x</b><img src="file:///etc/passwd"><a href="https://example.invalid">y</a>)";

        app.page.release_var->set("Nightly Release: " + markup);
        app.set_status(markup);
        app.log(markup);

        // The two labels that show the text must be found by their literal markup text. After
        // that, every non-empty label in the window must use PlainText, not only these two.
        for (const QString& text : {"Nightly Release: " + markup, "Status: " + markup}) {
            QLabel* label = label_with_text(window.root, text);
            QVERIFY2(label != nullptr, qPrintable(text));
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // If the log rendered HTML, toPlainText would drop the tags and this comparison would
        // fail.
        QCOMPARE(app.page.output->toPlainText(), markup + "\n");
        for (auto* label : window.root.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
            }
        }
    }

    // A folder named like markup shows as written in its field's tooltip too.
    void folder_tooltips_are_plain_text()
    {
        TestWindow window;
        const QString markup = R"(C:\Games\<b>x</b><img src="a.png">)";
        (*window.app->games.game_path_vars.find("RE2"))->set(markup);

        // Qt renders a tooltip as rich text when Qt::mightBeRichText accepts it. The test does the
        // same, so the tooltip passes either as escaped HTML or as plain text, as long as what the
        // player sees is the path exactly as written.
        const QString tip = window.root.findChild<QLineEdit*>("folder_entry_RE2")->toolTip();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip)) {
            shown.setHtml(tip);
        } else {
            shown.setPlainText(tip);
        }
        QCOMPARE(shown.toPlainText(), markup);
    }

    void message_boxes_show_plain_text_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("information") << "info";
        QTest::newRow("error") << "error";
        QTest::newRow("question") << "yes_no";
        QTest::newRow("choice") << "choice";
    }

    void message_boxes_show_plain_text()
    {
        QFETCH(QString, kind);
        QWidget owner;
        QtDialogs dialogs(&owner);
        // The same markup goes to each of the four kinds of message box.
        const QString markup = R"(<b>x</b><img src="file:///etc/passwd">)";
        QString shown_text;
        Qt::TextFormat shown_format = Qt::AutoText;
        QString shown_title;
        // The zero-delay timer fires once the modal box's own event loop is running. It reads the
        // box's text, format and title, then closes it with done(0) so the dialog call returns.
        QTimer::singleShot(0, &owner, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            shown_text = box->text();
            shown_format = box->textFormat();
            shown_title = box->windowTitle();
            box->done(0);
        });

        if (kind == "info") {
            dialogs.show_info(markup);
        } else if (kind == "error") {
            dialogs.show_error(markup);
        } else if (kind == "yes_no") {
            // The answers are discarded with static_cast<void>; only how the question is displayed
            // is checked.
            static_cast<void>(dialogs.ask_yes_no(markup));
        } else {
            static_cast<void>(dialogs.ask_choice(markup, {"One", "Two"}));
        }

        QCOMPARE(shown_text, markup);
        QCOMPARE(shown_format, Qt::PlainText);
        QCOMPARE(shown_title, QStringLiteral("Morvane Nightly Updater"));
    }

    void header_image_or_title_data()
    {
        QTest::addColumn<QByteArray>("header_file"); // "" for none, "valid" for a real PNG
        QTest::addColumn<bool>("shows_image");
        QTest::newRow("no header image") << QByteArray() << false;
        // These bytes start with the PNG file signature and then contain garbage, so only an
        // actual decode can reject the file.
        QTest::newRow("header file that is not a PNG") << QByteArray("\x89PNG\r\n\x1a\nbroken") << false;
        QTest::newRow("valid header image") << QByteArray("valid") << true;
    }

    // The temporary folder is passed to TestWindow as the resources folder. The window must show
    // exactly one of the image label and the fallback title. header_photo is set only when the
    // image loads. The introduction labels appear either way, and a missing or bad file raises no
    // dialog.
    void header_image_or_title()
    {
        QFETCH(QByteArray, header_file);
        QFETCH(bool, shows_image);
        QTemporaryDir resources;
        const QString path = resources.filePath("header.png");
        if (header_file == "valid") {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path, "PNG"));
        } else if (!header_file.isEmpty()) {
            QVERIFY(write_bytes(path, header_file));
        }
        TestWindow window({}, to_path(resources.path()));

        auto* image = window.root.findChild<QLabel*>("header_image");
        auto* title = window.root.findChild<QLabel*>("header_title");
        QCOMPARE(image != nullptr, shows_image);
        QCOMPARE(title != nullptr, !shows_image);
        QCOMPARE(window.app->page.header_photo.has_value(), shows_image);
        if (shows_image) {
            QCOMPARE(image->pixmap().size(), QSize(40, 20));
        } else {
            QCOMPARE(title->text(), QStringLiteral("Morvane Nightly Updater"));
            QCOMPARE(title->font().pointSize(), 22);
            QVERIFY(title->font().bold());
        }
        QVERIFY(label_with_text(window.root, "What is Morvane Nightly Updater?") != nullptr);
        QVERIFY(label_with_text(window.root, "Nightly Morvane updates for supported Resident Evil VR setups, plus "
                                             "RE9 Fennick renderer management.") != nullptr);
        QVERIFY(window.dialogs->calls.empty());
    }

    void window_icon_data()
    {
        QTest::addColumn<QByteArray>("icon_file"); // "" for none, "valid" for a real icon
        QTest::addColumn<bool>("has_icon");
        QTest::newRow("no icon file") << QByteArray() << false;
        QTest::newRow("icon file that is not an icon") << QByteArray("not an icon") << false;
        QTest::newRow("valid icon") << QByteArray("valid") << true;
    }

    void window_icon()
    {
        QFETCH(QByteArray, icon_file);
        QFETCH(bool, has_icon);
        QTemporaryDir resources;
        const QString path = resources.filePath("morvane_updater.ico");
        if (icon_file == "valid") {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::red);
            // Saving as ICO needs Qt's ico image plugin; the QVERIFY fails if that plugin is
            // missing.
            QVERIFY(image.save(path, "ICO"));
        } else if (!icon_file.isEmpty()) {
            QVERIFY(write_bytes(path, icon_file));
        }
        TestWindow window({}, to_path(resources.path()));
        // A missing or undecodable icon file leaves the window icon null and shows no dialog.
        QCOMPARE(!window.root.windowIcon().isNull(), has_icon);
        QVERIFY(window.dialogs->calls.empty());
    }

    // Uses a default TestWindow with no resources folder or scan results. The window falls back to
    // the text title, shows all three status cards with their starting texts, enables every top
    // button, opens on the first tab and has an empty log.
    void opens_with_every_section_without_resources_or_steam()
    {
        TestWindow window;
        App& app = *window.app;

        QCOMPARE(window.root.windowTitle(), QStringLiteral("Morvane Nightly Updater"));
        QCOMPARE(window.root.size(), QSize(1280, 920));
        QVERIFY(window.root.findChild<QLabel*>("header_title") != nullptr);
        for (const char* card_title : {"Nightly Status", "Fennick Status", "App Status"}) {
            QVERIFY2(label_with_text(window.root, card_title) != nullptr, card_title);
        }
        for (const char* card_text :
             {"Nightly Release: Not checked yet", "Fennick Renderer: Not checked yet", "Status: Ready"}) {
            QVERIFY2(label_with_text(window.root, card_text) != nullptr, card_text);
        }

        const QList<QPushButton*> top_buttons{app.page.detect_button, app.page.check_release_button,
                                              app.page.release_page_button, app.page.fn_upscaler_button};
        const QStringList top_texts{"Detect Game Folders", "Check Nightly GitHub", "Open Nightly Release Page",
                                    "Check FN-Upscaler GitHub"};
        for (int index = 0; index < top_buttons.size(); ++index) {
            QCOMPARE(top_buttons[index]->text(), top_texts[index]);
            QVERIFY(top_buttons[index]->isEnabled());
        }

        QCOMPARE(app.page.notebook->count(), 2);
        QCOMPARE(app.page.notebook->tabText(0), QStringLiteral("Nightly Updater"));
        QCOMPARE(app.page.notebook->tabText(1), QStringLiteral("Fennick Renderer (RE9)"));
        QCOMPARE(app.page.notebook->currentIndex(), 0);

        QStringList frame_titles;
        for (auto* frame : window.root.findChildren<QGroupBox*>()) {
            frame_titles << frame->title();
        }
        // The group box titles are sorted so the comparison does not depend on the order the
        // frames were created.
        frame_titles.sort();
        QCOMPARE(frame_titles, QStringList({"Activity Log", "RE9 Fennick Controls", "Supported Games"}));
        QVERIFY(app.page.output->toPlainText().isEmpty());

        // All six game folder fields start empty, and each folder's open button stays disabled
        // until a path is set.
        QCOMPARE(app.games.game_path_vars.size(), std::size_t{6});
        for (const auto& [key, folder] : app.games.game_path_vars) {
            QVERIFY(folder->get().isEmpty());
            QVERIFY(!(*app.games.open_buttons.find(key))->isEnabled());
        }
        QVERIFY(window.dialogs->calls.empty());
    }

    // Every row is consistent with this rule: the initial size is the usual 1280 x 920, capped at
    // the available area minus 16 x 48, and the minimum is the usual 1120 x 780, capped at the
    // initial size. For example, a Steam Deck's 1280 x 800 gives 1264 x 752, and the minimum
    // height drops to 752. An empty QRect means no screen is known, so the usual sizes apply.
    void window_sizes_fit_the_screen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("initial");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("desktop keeps the usual sizes")
            << QRect(0, 0, 1920, 1040) << QSize(1280, 920) << QSize(1120, 780);
        QTest::newRow("just room for the usual sizes")
            << QRect(0, 0, 1296, 968) << QSize(1280, 920) << QSize(1120, 780);
        QTest::newRow("Steam Deck") << QRect(0, 0, 1280, 800) << QSize(1264, 752) << QSize(1120, 752);
        QTest::newRow("Steam Deck desktop beside a panel")
            << QRect(0, 0, 1280, 756) << QSize(1264, 708) << QSize(1120, 708);
        QTest::newRow("1366 x 768 laptop under a panel")
            << QRect(0, 32, 1366, 736) << QSize(1280, 688) << QSize(1120, 688);
        QTest::newRow("small screen") << QRect(0, 0, 800, 600) << QSize(784, 552) << QSize(784, 552);
        QTest::newRow("no screen known") << QRect() << QSize(1280, 920) << QSize(1120, 780);
    }

    void window_sizes_fit_the_screen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, initial);
        QFETCH(QSize, minimum);
        const WindowSizes sizes = window_sizes_for(available);
        QCOMPARE(sizes.initial, initial);
        QCOMPARE(sizes.minimum, minimum);
    }

    // A resize below the minimum is clamped by Qt, so the window stays at 1120 x 780.
    void window_cannot_shrink_below_its_minimum()
    {
        TestWindow window;
        QCOMPARE(window.root.minimumSize(), QSize(1120, 780));
        window.root.resize(600, 400);
        QCOMPARE(window.root.size(), QSize(1120, 780));
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
