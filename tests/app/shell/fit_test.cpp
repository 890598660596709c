// The window on the screen it opens on: its sizes fit the screen's available area, and at the minimum
// size and at the size it opens with, every part of the page lies within the page's visible width and
// gets the room it needs. Registered once per screen (see screens/); the real header image and long
// Steam folders are used, with the fonts this machine really has.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "app/shell/window_size.h"
#include "tests/app/support/test_window.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// What lies outside the page's visible width or is squeezed below what it needs, one line each.
QStringList misfits(const App& app)
{
    QStringList found;
    const QWidget* viewport = app.page.main_canvas->viewport();
    const auto describe = [](const QWidget* widget) {
        QString name = QString::fromLatin1(widget->metaObject()->className());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            name += QStringLiteral(" \"%1\"").arg(button->text());
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
        }
        return name;
    };
    for (const QWidget* widget : app.page.main_window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (shown.left() < 0 || shown.right() >= viewport->width()) {
            found << QStringLiteral("%1 spans x %2..%3 of %4")
                         .arg(describe(widget))
                         .arg(shown.left())
                         .arg(shown.right())
                         .arg(viewport->width());
        }
        const QSize needed = widget->minimumSizeHint();
        if (qobject_cast<const QAbstractButton*>(widget) != nullptr && widget->width() < needed.width()) {
            found
                << QStringLiteral("%1 is %2 wide of %3").arg(describe(widget)).arg(widget->width()).arg(needed.width());
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label != nullptr && label->wordWrap() && label->height() < label->heightForWidth(label->width())) {
            found << QStringLiteral("%1 is %2 high of %3")
                         .arg(describe(widget))
                         .arg(label->height())
                         .arg(label->heightForWidth(label->width()));
        }
    }
    return found;
}

} // namespace

class FitTest : public QObject {
    Q_OBJECT

private slots:
    void sizes_fit_the_available_area()
    {
        TestWindow window;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize room = available.size() - WINDOW_FRAME_ALLOWANCE;
        QVERIFY(room.isValid());
        const QSize initial = window.root.size();
        const QSize minimum = window.root.minimumSize();
        QCOMPARE(initial.boundedTo(room), initial);
        QCOMPARE(minimum.boundedTo(initial), minimum);
        // Where the screen has room, the window keeps its usual sizes.
        if (room.width() >= 1280 && room.height() >= 920) {
            QCOMPARE(initial, QSize(1280, 920));
            QCOMPARE(minimum, QSize(1120, 780));
        }
    }

    void page_fits_the_window_width_data()
    {
        QTest::addColumn<bool>("at_minimum");
        QTest::addColumn<int>("tab");
        QTest::newRow("minimum size, games tab") << true << 0;
        QTest::newRow("minimum size, renderer tab") << true << 1;
        QTest::newRow("opening size, games tab") << false << 0;
        QTest::newRow("opening size, renderer tab") << false << 1;
    }

    void page_fits_the_window_width()
    {
        QFETCH(bool, at_minimum);
        QFETCH(int, tab);
        const std::filesystem::path steam_folder = "/home/player/.local/share/Steam/steamapps/common/RESIDENT EVIL "
                                                   "2 BIOHAZARD RE2 with a long library name";
        TestWindow window(scan_finding({{"RE2", steam_folder}, {"RE9", steam_folder}}), MORVANE_RESOURCE_DIR);
        App& app = *window.app;
        QVERIFY(window.root.findChild<QLabel*>("header_image") != nullptr);
        app.set_status(QStringLiteral("A status long enough to wrap over several lines of the App Status card"));
        app.page.notebook->setCurrentIndex(tab);
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        if (at_minimum) {
            window.root.resize(window.root.minimumSize());
        }
        QTRY_COMPARE(app.page.main_canvas->viewport()->width(), window.root.width() - app.page.main_scrollbar->width());

        const QStringList found = misfits(app);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(app.page.main_window->width(), app.page.main_canvas->viewport()->width());
        QVERIFY(!app.page.main_canvas->horizontalScrollBar()->isVisible());
    }

    // A shown text that changes is measured again: a label that kept the height of its earlier text
    // would cut the new one off.
    void a_changed_text_gets_the_room_it_needs()
    {
        TestWindow window(scan_finding({}), MORVANE_RESOURCE_DIR);
        App& app = *window.app;
        window.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        const QLabel* status = nullptr;
        for (const QLabel* label : app.page.main_window->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Status: Ready")) {
                status = label;
            }
        }
        QVERIFY(status != nullptr);
        const int one_line = status->height();

        app.set_status(QStringLiteral("A status long enough to wrap over several lines of the App Status card, and "
                                      "then a few more words so that it needs a third line as well"));
        QTRY_VERIFY(status->height() > 2 * one_line);
        const QStringList found = misfits(app);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(FitTest)
#include "fit_test.moc"
