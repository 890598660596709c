// Background workers and the hand-back of their results to the UI thread.
#include <iostream>
#include <thread>

#include <QMetaObject>

#include "app/app.h"
#include "app/text_conversion.h"

namespace morvane {

void App::start_worker(std::function<void()> work)
{
    {
        std::lock_guard lock(workers_->mutex);
        ++workers_->running;
    }
    const auto finished = [workers = workers_] {
        std::lock_guard lock(workers->mutex);
        --workers->running;
        workers->idle.notify_all();
    };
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

void App::post_to_ui(UiTask task)
{
    // Queued calls to one object from one thread run in the order they were posted.
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { run_ui_step(task); }, Qt::QueuedConnection);
}

void App::post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes)
{
    post_to_ui([this, text = to_qstring(describe_worker_failure(failure, prefixes))] { handle_error(text); });
}

int App::running_workers() const
{
    std::lock_guard lock(workers_->mutex);
    return workers_->running;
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

}  // namespace morvane
