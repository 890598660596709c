// The updater's one window. Its definition is split by area, a folder each: shell/ (the page, its look,
// header card, closing while installs run, the release-check gate), tasks/ (workers, folder operations
// and the way back to the UI thread), nightly/ (the games table and the nightly commands) and renderer/
// (the renderer tab, its commands and the upscaler page). Commands live in files named *_command.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "app/app_dependencies.h"
#include "app/game_map.h"
#include "app/tasks/folder_operations.h"
#include "app/tasks/shared_records.h"
#include "app/tasks/ui_channel.h"
#include "app/tasks/worker_count.h"
#include "app/widgets/bound_text.h"
#include "app/widgets/wheel_accumulator.h"
#include "commands/nightly_folder_commands.h"
#include "commands/worker_errors.h"
#include "core/json/json_document.h"
#include "releases/fennick_release.h"
#include "releases/nightly_release.h"
#include "steam/detected_paths.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QStyle;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace morvane {

class DownloadProgressView;

class App : public QObject {
    Q_OBJECT

public:
    // Builds the whole window on `root` (see app_shell.cpp for the order). `root` must outlive the App.
    App(QWidget* root, AppDependencies dependencies);
    // Waits for running installs and restores, which change the state until they end. Other workers
    // (release checks, scans) are left to end on their own; their posts are dropped.
    ~App() override;

    // --- Shell services (shell/app_shell.cpp) ---
    std::filesystem::path resource_path(const std::filesystem::path& relative) const;
    // Sets the "App Status" card to "Status: " followed by the text. UI thread only.
    void set_status(const QString& text);
    // Appends the text and a line break, after emptying the log when `clear`. UI thread only.
    void log(const QString& text, bool clear = false);
    // The one error path: status "Error", the text as a log line, and an error box. UI thread only.
    void handle_error(const QString& text);
    // The user's cancellation of a worker (its text is "Install cancelled."): the status and a log
    // line say so; no error box, since the user asked for it. UI thread only.
    void report_cancellation(const QString& text);

    // --- Task dispatch (tasks/task_dispatch.cpp) ---
    // Runs `work` once on a new background thread and returns at once, handing it the channel back to
    // the UI thread. A failure escaping `work` is only written to the standard error stream; commands
    // catch their own and call UiChannel::post_failure. Such a worker may outlive the App, so its body
    // captures plain values only (never `this` or a widget) and reaches the window through posts alone.
    void start_worker(std::function<void(const UiChannel&)> work);
    // An install or restore on `folder` (normalised): like start_worker, but `work` starts only once
    // every install or restore started earlier on the same folder, in this program or another one, has
    // ended; while it waits, the status says so. It then holds the folder's lock and first recovers what
    // an interrupted run left there, logging what it undid or completed. From the start until it ends,
    // the buttons that change the folder are disabled (see is_folder_busy). `work` returns its final
    // step (completion or failure_step) instead of posting it: the step runs once the folder is free,
    // after every button rule has been applied again. The App and the window's closing wait for it, so
    // `work` is also handed the records it may update, under their state_lock; like any worker body it
    // captures plain values only.
    void start_folder_operation(const std::filesystem::path& folder, std::string_view game_key,
                                std::function<FinalStep(const UiChannel&, SharedRecords&)> work);
    // Recovers, in the background, every game folder of the table that an interrupted run left unfinished.
    void recover_known_folders();
    // Whether an install or restore of the folder waits or runs. The rules of the buttons that change a
    // game folder keep them disabled meanwhile: each row's "Install" and "Restore", and those handed to
    // guard_folder_button. Any thread.
    bool is_folder_busy(const std::optional<std::filesystem::path>& folder) const;
    // Adds a button that changes the game's folder (the renderer's, for RE9) to those disabled as soon
    // as an operation on that folder starts. Its rule must test is_folder_busy as well.
    void guard_folder_button(std::string_view game_key, QPushButton* button);
    // The workers' way back to the UI thread; posts made after the App is gone are dropped. Any thread.
    const UiChannel& ui_channel() const { return ui_channel_; }
    // Workers started and not yet finished.
    int running_workers() const;
    // Shared with the workers, so it can be read after the App is gone.
    std::shared_ptr<const WorkerCount> worker_count() const { return workers_; }
    // Installs and restores started and not yet ended, waiting or working.
    int running_folder_operations() const;
    // Runs a UI-thread step (handler, completion, rule). A failure ends the step where it stands and
    // reaches handle_error as `failure_prefix` followed by its message (and the error stream too).
    void run_ui_step(const QString& failure_prefix, const std::function<void()>& step);
    // Runs the oldest task a worker posted through the channel (see UiChannel::post).
    Q_INVOKABLE void run_posted_task();

    // --- Games table and folder commands (nightly/games_tab.cpp) ---
    // The trimmed text of the game's folder field, normalised; none when it has no field or no text.
    std::optional<std::filesystem::path> get_game_root_for_game(std::string_view game_key) const;
    void refresh_detected_paths_ui();
    void refresh_open_button_states();
    // Applies the rules of the restore, install, open and renderer buttons, in that order.
    void refresh_all_button_states();
    void on_browse_game_folder(const std::string& game_key);
    void on_open_game_folder(const std::string& game_key);
    // Puts the game's Steam launch option (see launch_option_line) on the clipboard and logs it.
    void on_copy_launch_option(const std::string& game_key);
    void on_detect_games();
    // Logs how each game's last launch (from Steam, through the launch command) went, from the event
    // log, and shows it as the tooltip of the game's status.
    void show_last_launches();

    // --- Nightly check, install and restore (nightly/nightly_*_command.cpp) ---
    void on_check_release();
    void on_open_release_page();
    void on_install_game(const std::string& game_key);
    void on_restore_game(const std::string& game_key);
    void refresh_install_button_states();
    void refresh_restore_button_states();

    // --- Closing while installs or restores run (shell/close_guard.cpp) ---
    // Whether the window may close now. While an install or restore runs it asks whether to close once
    // they have ended, and says no.
    bool allow_close();

    // --- Renderer tab (renderer/renderer_tab.cpp, renderer/renderer_*_command.cpp) ---
    void on_check_fennick_release();
    void on_open_fennick_release_page();
    void on_install_fennick();
    void on_restore_fennick();
    // Decides whether "Install / Update Fennick" and "Restore Original Renderer" may be pressed; while an
    // install or restore waits or works on the RE9 folder both stay disabled until it ends.
    void refresh_fennick_button_states();
    // The question about the VR mod the renderer needs; true when the user confirms.
    bool show_fennick_confirmation_dialog();

    // --- Upscaler build page (renderer/upscaler_page_command.cpp) ---
    void on_open_fn_upscaler_github();
    // The warning shown on every press; true when the user accepts it.
    bool show_fn_upscaler_warning_dialog();

    // --- Fields, used on the UI thread only, except `records` (see SharedRecords). ---
    QWidget* root;
    AppDependencies dependencies;
    SharedRecords records;
    std::optional<NightlyRelease> release_data;
    std::optional<FennickRelease> fennick_release_data;
    DetectedPaths detected_paths;

    // The page around the tabs: status cards, the top row, the tab area and the activity log.
    struct ShellWidgets {
        BoundText* status_var = nullptr;
        BoundText* release_var = nullptr;
        BoundText* fennick_var = nullptr;
        QPlainTextEdit* output = nullptr; // the activity log
        // The download line of the "App Status" card.
        DownloadProgressView* download_progress = nullptr;
        QScrollArea* main_canvas = nullptr;
        QScrollBar* main_scrollbar = nullptr;
        QWidget* main_window = nullptr; // the page the canvas scrolls
        QTabWidget* notebook = nullptr;
        QWidget* nightly_tab = nullptr;
        QWidget* fennick_tab = nullptr;
        QStyle* style = nullptr;
        // The header image at its shown size; none when the resource is missing or unreadable.
        std::optional<QPixmap> header_photo;
        // The four buttons of the top row, always enabled.
        QPushButton* detect_button = nullptr;
        QPushButton* check_release_button = nullptr;
        QPushButton* release_page_button = nullptr;
        QPushButton* fn_upscaler_button = nullptr;
    } page;

    // The games table of the nightly tab, a row per game.
    struct GamesTableWidgets {
        GameMap<BoundText*> game_path_vars;
        GameMap<BoundText*> game_status_vars;
        GameMap<QPushButton*> install_buttons;
        GameMap<QPushButton*> restore_buttons;
        GameMap<QPushButton*> open_buttons;
        GameMap<QPushButton*> launch_option_buttons;
        GameMap<QLabel*> status_labels;
    } games;

    // The renderer tab. fennick_path_var is the same value as the games table's RE9 path.
    struct RendererTabWidgets {
        BoundText* fennick_status_var = nullptr;
        BoundText* fennick_path_var = nullptr;
        QLineEdit* fennick_path_entry = nullptr;
        QPushButton* fennick_browse_button = nullptr;
        QPushButton* fennick_open_button = nullptr;
        QTextEdit* fennick_notes = nullptr;
        QPushButton* fennick_check_button = nullptr;
        QPushButton* fennick_install_button = nullptr;
        QPushButton* fennick_restore_button = nullptr;
        QPushButton* fennick_page_button = nullptr;
    } renderer;

protected:
    // The application-wide mouse wheel: scrolls the page (the activity log scrolls itself first), by
    // the pixels a touchpad reports or by whole steps of the wheel's rotation.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a release check of the feed whose history is `history_key` may run now; when it may not,
    // tells the player that `checked_site` was checked recently and how long to wait.
    bool allow_release_check(std::string_view history_key, const QString& checked_site);

    // Layout builders, each run once by the constructor.
    void start_loading_font_database();
    void start_loading_header_image();
    void configure_style();
    void apply_icon();
    void build_ui();
    void build_header_card(QWidget* parent);
    void build_status_cards(QWidget* parent);
    // Returns the layout of the card's content, which ends in a stretch.
    QVBoxLayout* build_status_card(QWidget* parent, int column, const QString& title, BoundText* value);
    void build_top_buttons(QWidget* parent);
    void build_tab_area(QWidget* parent);
    void build_results_area(QWidget* parent);
    void build_nightly_tab(QWidget* parent);
    void build_fennick_tab(QWidget* parent);

    // Runs the command as a UI step each time the button is clicked; a failure names the button (its
    // accessible name, else its text).
    void connect_command(QPushButton* button, std::function<void()> command);
    // Applies a completed scan: the log lines, the fields it may replace, the rules and the status.
    void apply_scan_result(const DetectedPaths& result);

    // Nightly completions, on the UI thread.
    void complete_release_check(const NightlyRelease& release, const GameMap<Json>& pending);
    void complete_install(const std::string& game_key, const std::filesystem::path& folder, const Json& manifest,
                          const std::optional<QString>& event_log_warning);
    void complete_restore(const std::string& game_key, const Json& manifest,
                          const std::optional<QString>& event_log_warning);

    // Logs recovery's sentences and re-applies the button rules.
    void report_recovery(const std::vector<std::string>& sentences);
    // Renderer completions, on the UI thread.
    void complete_fennick_check(const FennickRelease& release, const Json& signature);
    void complete_fennick_install(const Json& manifest);
    void complete_fennick_restore(const Json& manifest);
    // Whether the held renderer release differs from the one last installed: by the pending signature
    // while one is held, otherwise by the held release's own. Takes state_lock.
    bool is_held_fennick_release_new();

    // After an install or restore ended: closes the window when the user asked for that and none runs.
    void close_if_requested();
    // Disables every button that changes a folder on which an install or restore waits or runs.
    void disable_busy_folder_buttons();

    // Reading the machine's font configuration takes as long as building the page, and the page needs it
    // only once its texts are measured, so it is read on its own thread from the start of the constructor.
    std::future<void> font_database_loading;
    // Decoding the header image takes about as long as building the rest of the page, so it runs on
    // its own thread from the start of the constructor until the header card needs it.
    std::future<std::optional<QImage>> header_image_loading;

    UiChannel ui_channel_{this};
    WheelAccumulator wheel_;
    std::shared_ptr<WorkerCount> workers_ = std::make_shared<WorkerCount>();
    std::shared_ptr<FolderOperations> folder_operations_ = std::make_shared<FolderOperations>();
    // Buttons besides the rows' "Install" and "Restore" that change a game's folder, by game key.
    std::vector<std::pair<std::string, QPointer<QPushButton>>> folder_buttons_;
    // The user asked to close the window once the running installs and restores have ended.
    bool close_when_idle_ = false;
};

} // namespace morvane
