// Background workers, installs and restores kept apart per game folder, and the hand-back of results
// to the UI thread.
#include <iostream>
#include <thread>

#include "app/app.h"
#include "app/text_conversion.h"

namespace morvane {

void App::start_worker(std::function<void()> work)
{
    workers_->started();
    const auto finished = [workers = workers_] { workers->finished(); };
    try {
        std::thread([work = std::move(work), finished] {
            try {
                work();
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
                                 std::function<void()> work)
{
    // The place in the folder's queue is taken here, on the UI thread, so operations run in the order
    // the user started them.
    std::shared_ptr<FolderTurn> turn = folder_operations_->start(folder);
    const QString waiting_text =
        QStringLiteral("Waiting for the running install or restore of %1 to finish...").arg(to_qstring(game_key));
    start_worker([this, ui = ui_channel_, turn, waiting_text, work = std::move(work)] {
        turn->wait([&] { ui.post([this, waiting_text] { set_status(waiting_text); }); });
        // The folder is free again, and a close the user asked for may now happen.
        const auto end_turn = [&] {
            turn->release();
            ui.post([this] { close_if_requested(); });
        };
        try {
            work();
        } catch (...) {
            end_turn();
            throw;
        }
        end_turn();
    });
}

void App::post_to_ui(UiTask task)
{
    ui_channel_.post(std::move(task));
}

void App::post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes)
{
    ui_channel_.post_failure(failure, prefixes);
}

int App::running_workers() const
{
    return workers_->running();
}

int App::running_folder_operations() const
{
    return folder_operations_->active();
}

void App::run_ui_step(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        std::cerr << "Window step failed: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "Window step failed.\n";
    }
}

} // namespace morvane
