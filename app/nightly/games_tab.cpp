// The "Nightly Updater" tab's games table, the folder of each game, and the folder commands: start-up
// fill, "Detect Game Folders", "Browse...", "Open" and "Copy Launch Option"; and how each game's last
// launch from Steam went.
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/widgets/text_conversion.h"
#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"
#include "commands/launch_history.h"
#include "commands/launch_option_line.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"

namespace morvane {
namespace {

// A heading of the games table and the least width its column gets.
struct TableColumn {
    const char* header;
    int minimum_width; // including the 6 pixels on each side of the cell's widget
};
// The folder column takes every spare pixel and is the first to give way on a narrow window: it keeps
// 300 pixels where the window has them and shrinks to 150, its heading then on two lines, before anything
// else is cut.
constexpr TableColumn TABLE_COLUMNS[] = {
    {"Game", 52},     {"Detected Folder / Manual Override", 150},
    {"", 90},         {"Status", 180},
    {"Install", 108}, {"Restore", 108},
    {"Folder", 90},   {"Steam", 170},
};
// The only column given stretch, so it alone grows and shrinks with the window.
constexpr int FOLDER_COLUMN = 1;
// The grid spacing is twice these paddings and its margins add them once, so every cell's widget
// has this room on each side.
constexpr int CELL_PADDING_X = 6;
constexpr int CELL_PADDING_Y = 4;

// The folder the scan found for the game, or none.
std::optional<std::filesystem::path> detected_folder(const DetectedPaths& detected, std::string_view game_key)
{
    // The first entry for the key wins.
    for (const auto& [key, folder] : detected) {
        if (key == game_key) {
            return folder;
        }
    }
    return std::nullopt;
}

// None becomes empty text, which leaves the field blank.
QString folder_text(const std::optional<std::filesystem::path>& folder)
{
    return folder ? path_to_qstring(*folder) : QString();
}

} // namespace

void App::build_nightly_tab(QWidget* parent)
{
    auto* tab_layout = new QVBoxLayout(parent);
    tab_layout->setContentsMargins(0, 0, 0, 0);
    tab_layout->setSpacing(0);

    add_tab_intro_card(parent, theme_color("#5b1b1e"), 14, QStringLiteral("Morvane Nightly Updater"),
                       QStringLiteral("Checks Keldrith's latest nightly release, detects supported RE game folders "
                                      "from Steam, backs up files before install, and lets you restore the prior "
                                      "version from the game's Backup folder."));

    auto* table_frame = new QGroupBox(QStringLiteral("Supported Games"), parent);
    set_style_role(table_frame, RED_LABELFRAME);
    auto* frame_layout = new QVBoxLayout(table_frame);
    frame_layout->setContentsMargins(6, 6, 6, 6);
    auto* table = make_surface(table_frame, theme_color("panel"));
    frame_layout->addWidget(table);
    add_stacked(parent, table_frame, 0);
    tab_layout->addStretch(1); // the table keeps its height; spare height stays below it

    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(8 + CELL_PADDING_X, 8 + CELL_PADDING_Y, 8 + CELL_PADDING_X, 8 + CELL_PADDING_Y);
    grid->setHorizontalSpacing(2 * CELL_PADDING_X);
    grid->setVerticalSpacing(2 * CELL_PADDING_Y);
    int column = 0;
    for (const auto& [header, minimum_width] : TABLE_COLUMNS) {
        // The grid spacing already supplies the padding, so only the widget's share is reserved:
        // "Status" at 180 keeps 168 pixels.
        grid->setColumnMinimumWidth(column, minimum_width - 2 * CELL_PADDING_X);
        grid->setColumnStretch(column, column == FOLDER_COLUMN ? 1 : 0);
        auto* label = make_label(table, QString::fromLatin1(header), heading_font(), theme_color("#ffffff"));
        label->setContentsMargins(0, 0, 0, 4); // headers have 8 pixels below, rows 4
        if (column == FOLDER_COLUMN) {
            // Across the whole column, so that it breaks only when the column is narrower than the heading.
            label->setWordWrap(true);
            grid->addWidget(label, 0, column, Qt::AlignBottom);
        } else {
            grid->addWidget(label, 0, column, Qt::AlignLeft | Qt::AlignBottom);
        }
        ++column;
    }

    int row = 1;
    // Row 0 holds the headings; each catalogue key gets the next row, and every GameMap here is
    // filled in that same order.
    for (const std::string_view key_view : GAME_KEYS) {
        const std::string key(key_view);
        auto* game_label = make_label(table, to_qstring(key), heading_font(), theme_color("text"));
        grid->addWidget(game_label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);

        auto* folder_entry = new QLineEdit(table);
        folder_entry->setObjectName(QStringLiteral("folder_entry_%1").arg(to_qstring(key)));
        set_style_role(folder_entry, DARK_ENTRY);
        game_label->setBuddy(folder_entry); // the row's game is the field's visible label
        folder_entry->setAccessibleName(QStringLiteral("%1 folder").arg(to_qstring(key)));
        // The BoundText is parented to the App and bound to the field; the rest of the window
        // reads and writes the folder through games.game_path_vars rather than through the field.
        auto* folder_value = new BoundText(QString(), this);
        folder_value->bind(folder_entry);
        // A long folder shows only its start; the whole path is one hover away.
        connect(folder_entry, &QLineEdit::textChanged, folder_entry,
                [folder_entry](const QString& text) { folder_entry->setToolTip(plain_tooltip(text)); });
        games.game_path_vars.insert_or_assign(key, folder_value);
        grid->addWidget(folder_entry, row, 1);

        auto* browse = make_button(table, QStringLiteral("Browse..."), ALT_BUTTON);
        browse->setObjectName(QStringLiteral("browse_button_%1").arg(to_qstring(key)));
        browse->setAccessibleName(QStringLiteral("Browse for the %1 folder").arg(to_qstring(key)));
        connect_command(browse, [this, key] { on_browse_game_folder(key); });
        grid->addWidget(browse, row, 2);

        // The label is created with the value's text and then bound, so later changes to the value
        // show in the label.
        auto* status_value = new BoundText(QStringLiteral("Not checked yet"), this);
        auto* status_label = make_label(table, status_value->get(), body_font(), theme_color("muted"), 175);
        status_value->bind(status_label);
        status_label->setAccessibleDescription(QStringLiteral("%1 status").arg(to_qstring(key)));
        status_label->setObjectName(QStringLiteral("status_label_%1").arg(to_qstring(key)));
        games.game_status_vars.insert_or_assign(key, status_value);
        games.status_labels.insert_or_assign(key, status_label);
        grid->addWidget(status_label, row, 3, Qt::AlignLeft | Qt::AlignVCenter);

        // Captures row and key by reference, which is sound only because it is called within this
        // iteration. Row buttons start disabled, and only the refresh_*_button_states rules enable
        // them.
        const auto add_row_button = [&](const QString& text, const QString& accessible_name, const char* style_role,
                                        int button_column, GameMap<QPushButton*>& buttons,
                                        std::function<void()> command) {
            auto* button = make_button(table, text, style_role);
            button->setAccessibleName(accessible_name.arg(to_qstring(key)));
            button->setEnabled(false);
            connect_command(button, std::move(command));
            buttons.insert_or_assign(key, button);
            grid->addWidget(button, row, button_column);
        };
        add_row_button(QStringLiteral("Install"), QStringLiteral("Install %1"), ACCENT_BUTTON, 4, games.install_buttons,
                       [this, key] { on_install_game(key); });
        add_row_button(QStringLiteral("Restore"), QStringLiteral("Restore %1"), ALT_BUTTON, 5, games.restore_buttons,
                       [this, key] { on_restore_game(key); });
        add_row_button(QStringLiteral("Open"), QStringLiteral("Open the %1 folder"), ALT_BUTTON, 6, games.open_buttons,
                       [this, key] { on_open_game_folder(key); });
        add_row_button(QStringLiteral("Copy Launch Option"), QStringLiteral("Copy Launch Option for %1"), ALT_BUTTON, 7,
                       games.launch_option_buttons, [this, key] { on_copy_launch_option(key); });
        (*games.launch_option_buttons.find(key))
            ->setObjectName(QStringLiteral("copy_launch_option_button_%1").arg(to_qstring(key)));
        ++row;
    }
}

// A field holding " /games/RE4 " gives the normalised /games/RE4; a key without a row and a blank
// field both give none.
std::optional<std::filesystem::path> App::get_game_root_for_game(std::string_view game_key) const
{
    const auto* value = games.game_path_vars.find(game_key);
    if (value == nullptr) {
        return std::nullopt;
    }
    const QString trimmed = (*value)->get().trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return normalize_path(to_path(trimmed));
}

void App::refresh_detected_paths_ui()
{
    for (auto& [key, value] : games.game_path_vars) {
        // Only blank fields take the scan's folder, so a typed or browsed folder survives; a game
        // the scan missed stays blank.
        if (value->get().trimmed().isEmpty()) {
            value->set(folder_text(detected_folder(detected_paths, key)));
        }
    }
    refresh_all_button_states();
}

void App::refresh_open_button_states()
{
    for (auto& [key, button] : games.open_buttons) {
        // None or a path that is not an existing folder disables the button.
        button->setEnabled(is_valid_folder(get_game_root_for_game(key)));
    }
    // The launch option is for a game the player has: one whose folder is there.
    for (auto& [key, button] : games.launch_option_buttons) {
        button->setEnabled(is_valid_folder(get_game_root_for_game(key)));
    }
}

void App::refresh_all_button_states()
{
    // The rules run in this order: restore, install, open, then the renderer tab.
    refresh_restore_button_states();
    refresh_install_button_states();
    refresh_open_button_states();
    refresh_fennick_button_states();
}

void App::on_browse_game_folder(const std::string& game_key)
{
    const auto chosen =
        dependencies.dialogs->choose_folder(QStringLiteral("Select %1 root folder").arg(to_qstring(game_key)));
    // A cancelled dialog changes nothing and applies no rules.
    if (!chosen) {
        return;
    }
    // A key with no row sets nothing, but the rules are still applied again.
    if (auto* value = games.game_path_vars.find(game_key)) {
        (*value)->set(path_to_qstring(normalize_path(*chosen)));
    }
    refresh_all_button_states();
}

void App::on_open_game_folder(const std::string& game_key)
{
    const auto folder = get_game_root_for_game(game_key);
    // A missing folder gets only an error box, without the status and log line that handle_error
    // adds.
    if (!is_valid_folder(folder)) {
        dependencies.dialogs->show_error(QStringLiteral("%1 folder was not found.").arg(to_qstring(game_key)));
        return;
    }
    // A failure from the desktop shell goes to handle_error together with the folder's path.
    try {
        dependencies.shell->open_folder(*folder);
    } catch (const std::exception& error) {
        handle_error(QStringLiteral("The folder %1 could not be opened: %2")
                         .arg(path_to_qstring(*folder), QString::fromUtf8(error.what())));
    }
}

void App::on_copy_launch_option(const std::string& game_key)
{
    try {
        // Any exception while building the line reaches handle_error with its message alone, and
        // then nothing is copied or logged.
        const QString line =
            to_qstring(launch_option_line(launch_option_program(dependencies.launcher_path), game_key));
        QGuiApplication::clipboard()->setText(line);
        log(QStringLiteral("Copied the Steam launch option for %1 to the clipboard: %2")
                .arg(to_qstring(game_key), line));
        log(QStringLiteral("In Steam, paste it into the game's Properties, General, Launch Options: each start of the "
                           "game then installs a new nightly first."));
    } catch (const std::exception& error) {
        handle_error(QString::fromUtf8(error.what()));
    }
}

void App::show_last_launches()
{
    // Every recorded launch is logged; only keys with a row also get the sentence as the status
    // tooltip.
    for (const auto& [key, launch] : read_last_launches()) {
        const QString sentence = to_qstring(key + ": " + last_launch_sentence(launch));
        log(sentence);
        if (QLabel** label = games.status_labels.find(key)) {
            (*label)->setToolTip(plain_tooltip(sentence));
        }
    }
}

void App::on_detect_games()
{
    // The scan may outlive the App when the window is closed: it posts through the channel only.
    start_worker([scan = dependencies.scan_games](const UiChannel& ui) {
        // Posted before the scan starts, so the status changes while the scan is still running.
        ui.post([](App& app) { app.set_status(QStringLiteral("Detecting Steam game folders...")); });
        // Without a scan function the result is empty, and every game is then logged as "Not
        // found".
        DetectedPaths result = scan ? scan() : DetectedPaths{};
        // The result moves into the posted task; the text given here comes before the failure's
        // message if applying the result fails.
        ui.post([result = std::move(result)](App& app) { app.apply_scan_result(result); },
                QStringLiteral("The folder scan finished, but its result could not be shown: "));
    });
}

void App::apply_scan_result(const DetectedPaths& result)
{
    // The scan replaces the held paths whole, and refresh_detected_paths_ui reads them later.
    detected_paths = result;
    // Empties the activity log first, so each detection starts a fresh listing.
    log(QStringLiteral("Detected game folders:"), true);
    for (const std::string_view key : GAME_KEYS) {
        const auto found = detected_folder(detected_paths, key);
        log(QStringLiteral("  %1: %2")
                .arg(to_qstring(key), found ? path_to_qstring(*found) : QStringLiteral("Not found")));
        auto* value = games.game_path_vars.find(key);
        if (value == nullptr) {
            continue;
        }
        // A field naming an existing folder, as typed, wins over the scan.
        const QString typed = (*value)->get().trimmed();
        std::error_code error;
        // Unlike refresh_detected_paths_ui, this also replaces a field that names no existing
        // folder. For example, a field naming a deleted folder takes the scan's folder, or is
        // emptied when the scan found none.
        if (typed.isEmpty() || !is_folder(to_path(typed), error)) {
            (*value)->set(folder_text(found));
        }
    }
    // Rules are applied again after every field is set, and the status changes only after that.
    refresh_all_button_states();
    set_status(QStringLiteral("Detection complete"));
}

} // namespace morvane
