// Background workers, installs and restores kept apart per game folder, and the hand-back of results
// to the UI thread.
#include <iostream>
#include <memory>
#include <thread>

#include <QPushButton>

#include "app/app.h"
#include "app/widgets/text_conversion.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/recovery.h"

namespace morvane {

void App::start_worker(std::function<void(const UiChannel&)> work)
{
    workers_->started();
    const auto finished = [workers = workers_] { workers->finished(); };
    try {
        std::thread([work = std::move(work), ui = ui_channel_, finished] {
            try {
                work(ui);
            } catch (const std::exception& error) {
                std::cerr << "Background task failed: " << error.what() << '\n';
            } catch (...) {
                std::cerr << "Background task failed.\n";
            }
            finished();
        }).detach();
    } catch (...) {
        finished();
        throw;
    }
}

void App::start_folder_operation(const std::filesystem::path& folder, std::string_view game_key,
                                 std::function<FinalStep(const UiChannel&, SharedRecords&)> work)
{
    // The place in the folder's queue is taken here, on the UI thread, so operations run in the order
    // the user started them, and a second press finds the folder's buttons already disabled.
    std::shared_ptr<FolderTurn> turn = folder_operations_->start(folder);
    disable_busy_folder_buttons();
    const QString waiting_text =
        QStringLiteral("Waiting for the running install or restore of %1 to finish...").arg(to_qstring(game_key));
    // The App waits for every folder operation before it goes (see ~App), so the records outlive this.
    start_worker([&records = records, turn, folder, waiting_text, work = std::move(work)](const UiChannel& ui) {
        const auto say_waiting = [&] { ui.post([waiting_text](App& app) { app.set_status(waiting_text); }); };
        turn->wait(say_waiting);
        FinalStep last;
        try {
            // Another program's install or restore may hold the folder too; it is waited for the same
            // way. What an interrupted run left is then recovered, and said in the log. Should either
            // fail, the engine call in `work` meets the same failure and reports it with its command.
            std::unique_ptr<GameFolderLock> folder_lock;
            try {
                folder_lock = std::make_unique<GameFolderLock>(folder, say_waiting);
                if (auto sentences = recover_game_folder(folder); !sentences.empty()) {
                    ui.post([sentences = std::move(sentences)](App& app) { app.report_recovery(sentences); });
                }
            } catch (const std::exception& error) {
                std::cerr << "Recovery before an operation failed: " << error.what() << '\n';
            }
            last = work(ui, records);
        } catch (...) {
            last = failure_step(std::current_exception(), {"", ""});
        }
        // The folder is free before its final step runs, so the rules that step applies see it free.
        turn->release();
        ui.post(
            [task = std::move(last.task)](App& app) {
                app.run_ui_step(UiChannel::DEFAULT_FAILURE_PREFIX, [&app] { app.refresh_all_button_states(); });
                task(app);
            },
            last.failure_prefix);
        // A close the user asked for may now happen.
        ui.post([](App& app) { app.close_if_requested(); });
    });
}

void App::report_recovery(const std::vector<std::string>& sentences)
{
    for (const auto& sentence : sentences) {
        log(to_qstring(sentence));
    }
    refresh_all_button_states();
}

void App::recover_known_folders()
{
    for (const std::string_view key : GAME_KEYS) {
        const auto folder = get_game_root_for_game(key);
        if (is_valid_folder(folder) && needs_recovery(*folder)) {
            // The recovery the operation makes first is tried once more here, so that a folder recovery
            // cannot mend reaches the player in the log and an error box, with the sentence that says
            // what to do; it is shown again at each start until it is resolved.
            start_folder_operation(*folder, key, [folder = *folder](const UiChannel&, SharedRecords&) {
                try {
                    recover_game_folder(folder); // nothing left to do when the first attempt succeeded
                    return FinalStep{[](App&) {}, {}};
                } catch (...) {
                    return failure_step(std::current_exception(), {"", ""});
                }
            });
        }
    }
}

bool App::is_folder_busy(const std::optional<std::filesystem::path>& folder) const
{
    return folder && folder_operations_->is_busy(*folder);
}

void App::guard_folder_button(std::string_view game_key, QPushButton* button)
{
    folder_buttons_.emplace_back(std::string(game_key), button);
}

void App::disable_busy_folder_buttons()
{
    const auto disable_if_busy = [this](std::string_view key, QPushButton* button) {
        if (button != nullptr && is_folder_busy(get_game_root_for_game(key))) {
            button->setEnabled(false);
        }
    };
    for (auto& [key, button] : games.install_buttons) {
        disable_if_busy(key, button);
    }
    for (auto& [key, button] : games.restore_buttons) {
        disable_if_busy(key, button);
    }
    for (const auto& [key, button] : folder_buttons_) {
        disable_if_busy(key, button);
    }
}

int App::running_workers() const
{
    return workers_->running();
}

int App::running_folder_operations() const
{
    return folder_operations_->active();
}

void App::run_posted_task()
{
    if (std::optional<FinalStep> posted = ui_channel_.take_posted()) {
        run_ui_step(posted->failure_prefix, [&] { posted->task(*this); });
    }
}

void App::run_ui_step(const QString& failure_prefix, const std::function<void()>& step)
{
    QString reason;
    try {
        step();
        return;
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = QStringLiteral("unknown failure");
    }
    std::cerr << "Window step failed: " << (failure_prefix + reason).toStdString() << '\n';
    try {
        handle_error(failure_prefix + reason);
    } catch (const std::exception& error) {
        std::cerr << "The error could not be shown: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "The error could not be shown.\n";
    }
}

} // namespace morvane
