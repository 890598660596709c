// The window's shell: start-up, the scrolling page, status cards, top buttons, tab area, activity
// log, and the status line, log and error path every command uses.
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/app.h"
#include "app/shell/window_size.h"
#include "app/widgets/download_progress_view.h"
#include "app/widgets/text_conversion.h"
#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"
#include "core/paths.h"
#include "core/records/state.h"

namespace morvane {
namespace {

// Pixels one wheel step scrolls the page.
constexpr int PAGE_SCROLL_UNIT = 40;
// Space below each section of the page but the last.
constexpr int SECTION_SPACING = 10;

// Keeps the bytes of a state file that could not be read before anything is saved over it. When they
// cannot be kept, saving refuses to overwrite the file, and the player learns why now.
void keep_damaged_state_file_and_say_so(App& app)
{
    try {
        keep_damaged_state_file();
        app.log(
            to_qstring("The state file " + std::string(STATE_FILE) +
                       " could not be read, so the updater starts from an empty state; the damaged file was kept as " +
                       path_to_utf8(damaged_state_copy_path(STATE_FILE)) + "."));
    } catch (const std::exception& error) {
        app.handle_error(to_qstring(error.what()));
    }
}

} // namespace

App::App(QWidget* root_window, AppDependencies app_dependencies)
    : root(root_window), dependencies(std::move(app_dependencies))
{
    start_loading_font_database();
    root->setWindowTitle(to_qstring(APP_TITLE));
    const WindowSizes sizes = window_sizes_for(root->screen()->availableGeometry());
    root->resize(sizes.initial);
    root->setMinimumSize(sizes.minimum);
    start_loading_header_image();

    auto loaded_state = read_state_file();
    records.state = std::move(loaded_state.state);
    if (dependencies.scan_games) {
        detected_paths = dependencies.scan_games();
    }

    page.status_var = new BoundText(QStringLiteral("Status: Ready"), this);
    page.release_var = new BoundText(QStringLiteral("Nightly Release: Not checked yet"), this);
    page.fennick_var = new BoundText(QStringLiteral("Fennick Renderer: Not checked yet"), this);
    renderer.fennick_status_var = new BoundText(QStringLiteral("Not checked yet"), this);

    configure_style();
    apply_icon();
    build_ui();
    refresh_detected_paths_ui();
    show_last_launches();
    if (loaded_state.damaged) {
        keep_damaged_state_file_and_say_so(*this);
    }
    recover_known_folders();
}

App::~App()
{
    ui_channel_.close();
    folder_operations_->wait_until_idle();
}

std::filesystem::path App::resource_path(const std::filesystem::path& relative) const
{
    return dependencies.resource_dir / relative;
}

void App::set_status(const QString& text)
{
    page.status_var->set(QStringLiteral("Status: ") + text);
}

void App::log(const QString& text, bool clear)
{
    if (clear) {
        page.output->clear();
    }
    QTextCursor end(page.output->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QLatin1Char('\n'));
    page.output->verticalScrollBar()->setValue(page.output->verticalScrollBar()->maximum());
}

void App::handle_error(const QString& text)
{
    set_status(QStringLiteral("Error"));
    log(text);
    dependencies.dialogs->show_error(text);
}

void App::report_cancellation(const QString& text)
{
    set_status(text);
    log(text);
}

void App::connect_command(QPushButton* button, std::function<void()> command)
{
    connect(button, &QPushButton::clicked, this, [this, button, command = std::move(command)] {
        const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        run_ui_step(QStringLiteral("%1 failed: ").arg(name), command);
    });
}

void App::build_ui()
{
    auto* window_layout = new QVBoxLayout(root);
    window_layout->setContentsMargins(0, 0, 0, 0);

    page.main_canvas = new QScrollArea(root);
    page.main_canvas->setFrameShape(QFrame::NoFrame);
    // The page holds the focus when the window opens, so no control shows a ring before the user
    // presses Tab; meanwhile the arrow and page keys scroll it.
    page.main_canvas->setFocusPolicy(Qt::ClickFocus);
    page.main_canvas->setAccessibleName(QStringLiteral("Updater page"));
    page.main_canvas->setWidgetResizable(true); // the page always spans the visible width
    // The page fits the window's width down to the window's minimum size; only a screen narrower than
    // that (a large scale factor on a small screen) needs a horizontal bar to reach the rest.
    page.main_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page.main_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page.main_scrollbar = page.main_canvas->verticalScrollBar();
    page.main_scrollbar->setSingleStep(PAGE_SCROLL_UNIT);
    window_layout->addWidget(page.main_canvas);

    page.main_window = make_surface(page.main_canvas, theme_color("bg"));
    auto* page_layout = new QVBoxLayout(page.main_window);
    page_layout->setContentsMargins(14, 14, 14, 14);
    page_layout->setSpacing(0);
    page.main_canvas->setWidget(page.main_window);
    qApp->installEventFilter(this);

    build_header_card(page.main_window);
    build_status_cards(page.main_window);
    build_top_buttons(page.main_window);
    build_tab_area(page.main_window);
    build_results_area(page.main_window);
    page.main_canvas->setFocus();
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root && event->type() == QEvent::Close) {
        bool may_close = false; // should asking fail, an install is never cut off
        run_ui_step(QStringLiteral("Closing the window failed: "), [&] { may_close = allow_close(); });
        event->setAccepted(may_close);
        return !may_close;
    }
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != root) {
        return false; // dialogs scroll as they always do
    }
    // The log scrolls itself; a wheel event it does not use comes back here from its parent.
    if (page.output != nullptr && (widget == page.output || page.output->isAncestorOf(widget))) {
        return false;
    }
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (const int pixels = wheel->pixelDelta().y(); pixels != 0) {
        page.main_scrollbar->setValue(page.main_scrollbar->value() - pixels);
        return true;
    }
    const int steps = wheel_.steps(wheel->angleDelta().y());
    if (steps != 0) {
        page.main_scrollbar->setValue(page.main_scrollbar->value() + steps * page.main_scrollbar->singleStep());
    }
    return true;
}

void App::build_status_cards(QWidget* parent)
{
    auto* row = make_surface(parent, theme_color("bg"));
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }
    build_status_card(row, 0, QStringLiteral("Nightly Status"), page.release_var);
    build_status_card(row, 1, QStringLiteral("Fennick Status"), page.fennick_var);
    QVBoxLayout* app_status = build_status_card(row, 2, QStringLiteral("App Status"), page.status_var);
    page.download_progress = new DownloadProgressView(app_status->parentWidget());
    app_status->insertWidget(app_status->count() - 1, page.download_progress);
    add_stacked(parent, row, SECTION_SPACING);
}

QVBoxLayout* App::build_status_card(QWidget* parent, int column, const QString& title, BoundText* value)
{
    auto* card = new Card(parent, theme_color("panel"), theme_color("#6a1d21"));
    auto* layout = make_card_layout(card, 14, 12);
    layout->addWidget(make_label(card, title, heading_font(), theme_color("#ffffff")), 0, Qt::AlignLeft);
    layout->addSpacing(6);
    auto* text = make_label(card, value->get(), body_font(), theme_color("muted"), 360);
    value->bind(text);
    layout->addWidget(text, 0, Qt::AlignLeft);
    layout->addStretch(1);
    static_cast<QGridLayout*>(parent->layout())->addWidget(card, 0, column);
    return layout;
}

void App::build_top_buttons(QWidget* parent)
{
    auto* row = make_surface(parent, theme_color("bg"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    page.detect_button = make_button(row, QStringLiteral("Detect Game Folders"), ACCENT_BUTTON);
    page.check_release_button = make_button(row, QStringLiteral("Check Nightly GitHub"), ALT_BUTTON);
    page.release_page_button = make_button(row, QStringLiteral("Open Nightly Release Page"), ALT_BUTTON);
    page.fn_upscaler_button = make_button(row, QStringLiteral("Check FN-Upscaler GitHub"), ALT_BUTTON);
    connect_command(page.detect_button, [this] { on_detect_games(); });
    connect_command(page.check_release_button, [this] { on_check_release(); });
    connect_command(page.release_page_button, [this] { on_open_release_page(); });
    connect_command(page.fn_upscaler_button, [this] { on_open_fn_upscaler_github(); });
    for (auto* button :
         {page.detect_button, page.check_release_button, page.release_page_button, page.fn_upscaler_button}) {
        layout->addWidget(button);
    }
    layout->addStretch(1);
    add_stacked(parent, row, SECTION_SPACING);
}

void App::build_tab_area(QWidget* parent)
{
    page.notebook = new QTabWidget(parent);
    set_style_role(page.notebook, DARK_NOTEBOOK);
    page.notebook->setDocumentMode(true);
    page.notebook->tabBar()->setDrawBase(false);
    page.nightly_tab = make_surface(page.notebook, theme_color("bg"));
    page.fennick_tab = make_surface(page.notebook, theme_color("bg"));
    // The renderer tab takes over the RE9 folder value the games table creates, so this order is fixed.
    build_nightly_tab(page.nightly_tab);
    auto* fennick_content = make_surface(page.fennick_tab, theme_color("bg"));
    build_fennick_tab(fennick_content);
    lay_out_when_first_shown(page.fennick_tab, fennick_content);
    // Adding a tab measures its title, which waits for the fonts; the pages are built by then.
    page.notebook->addTab(page.nightly_tab, QStringLiteral("Nightly Updater"));
    page.notebook->addTab(page.fennick_tab, QStringLiteral("Fennick Renderer (RE9)"));
    page.notebook->setCurrentIndex(0);
    add_stacked(parent, page.notebook, SECTION_SPACING, 1);
}

void App::build_results_area(QWidget* parent)
{
    auto* frame = new QGroupBox(QStringLiteral("Activity Log"), parent);
    set_style_role(frame, RED_LABELFRAME);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(6, 6, 6, 6);

    auto* panel = make_surface(frame, theme_color("panel"));
    auto* panel_layout = new QHBoxLayout(panel);
    panel_layout->setContentsMargins(6, 6, 6, 6);
    panel_layout->setSpacing(0);
    frame_layout->addWidget(panel);

    // The text area's ring is drawn by a card around it; its scroll bar sits outside the ring.
    auto* ring = new Card(panel, theme_color("#0d0d0d"), theme_color("line"), false);
    auto* ring_layout = make_card_layout(ring, 0, 0);
    page.output = new QPlainTextEdit(ring);
    page.output->setObjectName(QStringLiteral("activity_log"));
    page.output->setAccessibleName(QStringLiteral("Activity log"));
    page.output->setTabChangesFocus(true); // Tab moves on to the next control; the log holds no tabs
    ring->follow_focus_of(page.output, theme_color("accent"));
    page.output->setFrameShape(QFrame::NoFrame);
    page.output->setFont(log_font());
    page.output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    page.output->setWordWrapMode(QTextOption::WordWrap);
    page.output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.output->document()->setDocumentMargin(10);
    QPalette colors = page.output->palette();
    colors.setColor(QPalette::Base, theme_color("#0d0d0d"));
    colors.setColor(QPalette::Text, theme_color("text"));
    page.output->setPalette(colors);
    page.output->setMinimumHeight(15 * QFontMetrics(log_font()).lineSpacing() + 2 * 10 + 2 * ring->edge());
    ring_layout->addWidget(page.output);
    panel_layout->addWidget(ring, 1);

    // A scroll bar of the page's look, linked both ways with the text area's own (hidden) one.
    auto* scrollbar = new QScrollBar(Qt::Vertical, panel);
    QScrollBar* text_scrollbar = page.output->verticalScrollBar();
    connect(text_scrollbar, &QScrollBar::rangeChanged, scrollbar, [scrollbar, text_scrollbar](int low, int high) {
        scrollbar->setPageStep(text_scrollbar->pageStep());
        scrollbar->setSingleStep(text_scrollbar->singleStep());
        scrollbar->setRange(low, high);
    });
    connect(text_scrollbar, &QScrollBar::valueChanged, scrollbar, &QScrollBar::setValue);
    connect(scrollbar, &QScrollBar::valueChanged, text_scrollbar, &QScrollBar::setValue);
    panel_layout->addWidget(scrollbar);

    add_stacked(parent, frame, 0, 1);
}

} // namespace morvane
