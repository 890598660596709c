// The "Fennick Renderer (RE9)" tab: the info card, the author's notes and hotkeys, the RE9 folder row
// shared with the games table, and the enabled-state rule of its install and restore buttons.
#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/widgets/text_conversion.h"
#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"
#include "install/renderer_install.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/restore_point.h"
#include "releases/signatures.h"

namespace morvane {
namespace {

// The paragraphs are separated by blank lines and go into the notes area as plain text in one
// format.
const QString NOTES_TEXT = QStringLiteral(
    "Turn off Hair Strands, as it can cause a ghosting effect around hair.\n"
    "\n"
    "Untick Allow Engine Overlay if you see a double menu. If that causes smeared UI, switch the DLSS mode once "
    "and it should correct itself.\n"
    "\n"
    "Aim for 90 FPS, not 72. AFW works better at 90, and if you were already around 45\u201350 FPS before using "
    "it, DLSS Quality, Balanced, or Performance may get you there.\n"
    "\n"
    "Do not use Motion Smoothing, ASW, or SSW in SteamVR, Quest Link, or Virtual Desktop. Those cut the game to "
    "half your refresh rate, which hurts AFW and increases input lag. AFW replaces those methods without halving "
    "engine FPS, keeping motion controls more responsive and closer to true 90 FPS.");

// Each line becomes one bulleted plain-text label, in this order.
const char* const HOTKEY_LINES[] = {
    "Keypad 7: Toggle between the AFW rendering method and the default Sequential Frames rendering method.",
    "Keypad 4: Toggle DLSS wobbling fix.",
    "Keypad 6: Toggle AFW Debug View. When enabled, moving objects will show color tints.",
    "Keypad *: Toggle sharpening.",
    "Keypad +/-: Increase or decrease sharpness by 0.05.",
};

// The notes area's minimum height, counted in lines of the body font.
constexpr int NOTES_LINES = 11;

// The read-only notes: eleven lines high, and taller when the text needs it at the width it is given,
// so no paragraph is ever cut off (the area has no scroll bar).
QTextEdit* make_notes_area(QWidget* parent)
{
    const QColor background = theme_color("#1f1207");
    const QColor foreground = theme_color("#fff4d6");
    auto* notes = new QTextEdit(parent);
    notes->setFrameShape(QFrame::NoFrame);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setLineWrapMode(QTextEdit::WidgetWidth);
    notes->setWordWrapMode(QTextOption::WordWrap);
    // With no document margin, the document's height is the text's height alone, which the
    // minimum-height rule below relies on.
    notes->document()->setDocumentMargin(0);
    notes->setFont(body_font());
    QPalette colors = notes->palette();
    colors.setColor(QPalette::Base, background);
    colors.setColor(QPalette::Text, foreground);
    notes->setPalette(colors);

    QTextCharFormat body; // every paragraph carries the one "body" format
    body.setForeground(foreground);
    body.setFont(body_font());
    QTextCursor cursor(notes->document());
    cursor.insertText(NOTES_TEXT, body);
    notes->setReadOnly(true);

    // For example, a line spacing of 20 pixels gives a minimum of 220 pixels.
    const int minimum = NOTES_LINES * QFontMetrics(body_font()).lineSpacing();
    notes->setMinimumHeight(minimum);
    // Each relayout at a new width reports the document size, and the area grows to fit. Adding
    // 0.999 before truncating rounds a fractional height up: 260.3 gives 261, while 260.0 stays
    // 260. The notes widget is the connection's context, so the connection ends with it.
    QObject::connect(notes->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, notes,
                     [notes, minimum](const QSizeF& size) {
                         notes->setMinimumHeight(std::max(minimum, static_cast<int>(size.height() + 0.999)));
                     });
    return notes;
}

} // namespace

// Stacks the intro card, the notes and hotkeys row and the controls group, then a stretch. It
// fills the renderer widget fields that refresh_fennick_button_states and the command handlers
// use, so it must run before either of them.
void App::build_fennick_tab(QWidget* parent)
{
    auto* tab_layout = new QVBoxLayout(parent);
    tab_layout->setContentsMargins(0, 0, 0, 0);
    tab_layout->setSpacing(0);

    // Info card.
    add_tab_intro_card(parent, theme_color("#7a2226"), 16, QStringLiteral("Fennick Renderer (RE9)"),
                       QStringLiteral("Connects you to Fennick's GitHub page and allows you to check for the latest "
                                      "release, update your game, and restore back to the original renderer if you "
                                      "need or want to."));

    // Notes and hotkeys, side by side at one height.
    auto* top_row = make_surface(parent, theme_color("bg"));
    auto* top_grid = new QGridLayout(top_row);
    top_grid->setContentsMargins(0, 0, 0, 0);
    top_grid->setHorizontalSpacing(12);
    // Equal stretch splits the width evenly between the notes card and the hotkeys card.
    top_grid->setColumnStretch(0, 1);
    top_grid->setColumnStretch(1, 1);

    auto* notes_card = new Card(top_row, theme_color("#1f1207"), theme_color("#c9951a"));
    auto* notes_layout = make_card_layout(notes_card, 14, 12);
    auto* notes_title =
        make_label(notes_card, QStringLiteral("Fennick's Renderer Notes"), heading_font(), theme_color("#ffd36b"));
    notes_layout->addWidget(notes_title, 0, Qt::AlignLeft);
    notes_layout->addSpacing(6);
    // Kept in the renderer fields, so the notes area can be reached after the tab is built.
    renderer.fennick_notes = make_notes_area(notes_card);
    notes_title->setBuddy(renderer.fennick_notes);    // its title is the name assistive tools give it
    renderer.fennick_notes->setTabChangesFocus(true); // Tab moves on; the notes are read-only
    notes_card->follow_focus_of(renderer.fennick_notes, theme_color("accent")); // the card's ring shows the focus
    notes_layout->addWidget(renderer.fennick_notes, 1);
    top_grid->addWidget(notes_card, 0, 0);

    auto* hotkeys_card = new Card(top_row, theme_color("panel"), theme_color("#5b1b1e"));
    auto* hotkeys_layout = make_card_layout(hotkeys_card, 14, 12);
    hotkeys_layout->addWidget(
        make_label(hotkeys_card, QStringLiteral("Fennick Controls"), heading_font(), theme_color("#ffffff")), 0,
        Qt::AlignLeft);
    for (const char* line : HOTKEY_LINES) {
        hotkeys_layout->addSpacing(6);
        auto* label = make_label(hotkeys_card, QStringLiteral("\u2022 ") + QString::fromUtf8(line), body_font(),
                                 theme_color("muted"), 540);
        // Plain text, so no hotkey line is ever read as markup.
        label->setTextFormat(Qt::PlainText);
        hotkeys_layout->addWidget(label, 0, Qt::AlignLeft);
    }
    // The stretch keeps the hotkey labels at the top when the notes card makes the row taller.
    hotkeys_layout->addStretch(1);
    top_grid->addWidget(hotkeys_card, 0, 1);
    add_stacked(parent, top_row, 10);

    // The RE9 folder row, the renderer status and the four commands.
    auto* controls = new QGroupBox(QStringLiteral("RE9 Fennick Controls"), parent);
    set_style_role(controls, RED_LABELFRAME);
    auto* controls_layout = new QVBoxLayout(controls);
    controls_layout->setContentsMargins(6, 6, 6, 6);
    auto* panel = make_surface(controls, theme_color("panel"));
    controls_layout->addWidget(panel);
    add_stacked(parent, controls, 0);
    tab_layout->addStretch(1); // spare height stays below the controls

    // Rows 1 and 3 of the grid are the space between the widget rows: 4 + 12 and 4 + 14 pixels.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 12 + 4, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    // Column 1 takes all spare width, so the folder entry and the status text widen with the
    // window while the title and buttons keep their size.
    grid->setColumnStretch(1, 1);
    grid->setRowMinimumHeight(1, 4 + 12);
    grid->setRowMinimumHeight(3, 4 + 14);

    auto* folder_title = make_label(panel, QStringLiteral("RE9 Root Folder"), heading_font(), theme_color("#ffffff"));
    grid->addWidget(folder_title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    // The games table made the RE9 value; this entry edits that very value.
    BoundText** shared = games.game_path_vars.find(FENNICK_GAME_KEY);
    renderer.fennick_path_var = shared != nullptr ? *shared : new BoundText(QString(), this);
    games.game_path_vars.insert_or_assign(FENNICK_GAME_KEY, renderer.fennick_path_var);
    renderer.fennick_path_entry = new QLineEdit(panel);
    renderer.fennick_path_entry->setObjectName(QStringLiteral("fennick_folder_entry"));
    folder_title->setBuddy(renderer.fennick_path_entry); // its title is the name assistive tools give it
    set_style_role(renderer.fennick_path_entry, DARK_ENTRY);
    // Binding keeps the entry and the shared value in step in both directions.
    renderer.fennick_path_var->bind(renderer.fennick_path_entry);
    grid->addWidget(renderer.fennick_path_entry, 0, 1);

    // A std::string copy that each command lambda captures by value.
    const std::string game_key(FENNICK_GAME_KEY);
    renderer.fennick_browse_button = make_button(panel, QStringLiteral("Browse..."), ALT_BUTTON);
    renderer.fennick_browse_button->setAccessibleName(QStringLiteral("Browse for the RE9 folder"));
    connect_command(renderer.fennick_browse_button, [this, game_key] { on_browse_game_folder(game_key); });
    grid->addWidget(renderer.fennick_browse_button, 0, 2);
    renderer.fennick_open_button = make_button(panel, QStringLiteral("Open"), ALT_BUTTON);
    renderer.fennick_open_button->setAccessibleName(QStringLiteral("Open the RE9 folder"));
    connect_command(renderer.fennick_open_button, [this, game_key] { on_open_game_folder(game_key); });
    grid->addWidget(renderer.fennick_open_button, 0, 3);

    grid->addWidget(make_label(panel, QStringLiteral("Status"), heading_font(), theme_color("#ffffff")), 2, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    // The label starts with the current status text, and the binding then keeps it updated.
    auto* status_label = make_label(panel, renderer.fennick_status_var->get(), body_font(), theme_color("muted"), 780);
    status_label->setTextFormat(Qt::PlainText);
    // Assistive tools read the status itself, as it shows; what it is about is its description.
    status_label->setAccessibleDescription(QStringLiteral("Fennick renderer status"));
    renderer.fennick_status_var->bind(status_label);
    // The status spans columns 1 to 3, under the entry and both folder buttons.
    grid->addWidget(status_label, 2, 1, 1, 3, Qt::AlignLeft | Qt::AlignTop);

    auto* button_row = make_surface(panel, theme_color("panel"));
    auto* buttons = new QHBoxLayout(button_row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // A name for assistive tools begins with the button's text, so a speech-input user can say what they
    // see; it adds where the button acts, or nothing.
    const auto add_command = [&](const QString& text, const char* style_role, const QString& more_words, bool enabled,
                                 std::function<void()> command) {
        auto* button = make_button(button_row, text, style_role);
        if (!more_words.isEmpty()) {
            button->setAccessibleName(text + more_words);
        }
        // Install and restore start disabled; only refresh_fennick_button_states enables them.
        button->setEnabled(enabled);
        connect_command(button, std::move(command));
        buttons->addWidget(button);
        return button;
    };
    renderer.fennick_check_button = add_command(QStringLiteral("Check Fennick Release"), ACCENT_BUTTON, QString(), true,
                                                [this] { on_check_fennick_release(); });
    renderer.fennick_install_button = add_command(QStringLiteral("Install / Update Fennick"), ACCENT_BUTTON,
                                                  QStringLiteral(" in RE9"), false, [this] { on_install_fennick(); });
    renderer.fennick_restore_button = add_command(QStringLiteral("Restore Original Renderer"), ALT_BUTTON,
                                                  QStringLiteral(" in RE9"), false, [this] { on_restore_fennick(); });
    // Both change the RE9 folder: disabled from the moment an install or restore of it starts.
    guard_folder_button(game_key, renderer.fennick_install_button);
    // Restore gets the same guard as install, from the same game key.
    guard_folder_button(game_key, renderer.fennick_restore_button);
    // Always enabled: with no checked release, the handler opens the fallback page.
    renderer.fennick_page_button =
        add_command(QStringLiteral("Open Fennick Release Page"), ALT_BUTTON, QStringLiteral(" in the browser"), true,
                    [this] { on_open_fennick_release_page(); });
    buttons->addStretch(1);
    // Row 4 spans all four columns; rows 1 and 3 stay empty as the gaps.
    grid->addWidget(button_row, 4, 0, 1, 4);
}

// With a signature held from the last check, the answer is whether it differs from the state's
// saved "fennick_asset" entry; a missing entry is passed as none. Without a held signature, the
// checked release record is compared with the state, and with no record the answer is false.
bool App::is_held_fennick_release_new()
{
    std::lock_guard lock(records.state_lock);
    if (records.pending_fennick_signature) {
        const auto saved = records.state.find("fennick_asset");
        return !signatures_equal(saved != records.state.end() ? std::optional(*saved) : std::nullopt,
                                 *records.pending_fennick_signature);
    }
    return fennick_release_data && is_fennick_new_or_changed(*fennick_release_data, records.state);
}

// Example: for a valid, idle folder with the plug-in present and a release no different from the
// saved one, install is disabled. Restore follows only the restore point.
void App::refresh_fennick_button_states()
{
    const auto folder = get_game_root_for_game(FENNICK_GAME_KEY);
    const bool usable = is_valid_folder(folder) && !is_folder_busy(folder);
    // The && stops early, so *folder is read only once the folder has proved valid.
    const bool plugin_present = usable && is_fennick_renderer_installed(*folder);
    // Install needs a checked release, and then either something new or a missing plug-in; a valid
    // folder without the plug-in gets it even when nothing is new.
    renderer.fennick_install_button->setEnabled(usable && fennick_release_data.has_value() &&
                                                (is_held_fennick_release_new() || !plugin_present));
    // Short-circuiting again keeps backup_store_paths from being called on an invalid folder.
    renderer.fennick_restore_button->setEnabled(
        usable && has_active_restore_point(backup_store_paths(*folder, FENNICK_BACKUP_KEY)));
}

// True only for "Yes, Go Ahead"; on_install_fennick stops on any other answer.
bool App::show_fennick_confirmation_dialog()
{
    return dependencies.dialogs->ask_two_buttons(
        QStringLiteral("This renderer requires that you've installed Brakemoor's VR Mod first.\n\n"
                       "Can you confirm that is the case?"),
        QStringLiteral("Yes, Go Ahead"), QStringLiteral("No, Wait"));
}

} // namespace morvane
