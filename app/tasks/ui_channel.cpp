#include "app/tasks/ui_channel.h"

#include <QMetaObject>

#include "app/app.h"
#include "app/widgets/text_conversion.h"

namespace morvane {

const QString UiChannel::DEFAULT_FAILURE_PREFIX =
    QStringLiteral("A task finished, but the window could not show its result: ");

UiTask failure_report(const std::exception_ptr& failure, const ErrorPrefixes& prefixes)
{
    QString text = to_qstring(describe_worker_failure(failure, prefixes));
    if (is_cancellation(failure)) {
        return [text = std::move(text)](App& app) { app.report_cancellation(text); };
    }
    return [text = std::move(text)](App& app) { app.handle_error(text); };
}

FinalStep failure_step(const std::exception_ptr& failure, const ErrorPrefixes& prefixes)
{
    return {failure_report(failure, prefixes), UiChannel::DEFAULT_FAILURE_PREFIX};
}

UiChannel::UiChannel(App* app) : shared_(std::make_shared<Shared>())
{
    shared_->app = app;
}

void UiChannel::post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes) const
{
    post(failure_report(failure, prefixes), DEFAULT_FAILURE_PREFIX);
}

void UiChannel::close() const
{
    std::deque<FinalStep> dropped;
    std::lock_guard lock(shared_->mutex);
    shared_->app = nullptr;
    dropped.swap(shared_->posted); // destroyed here, on the UI thread, after the lock
}

std::optional<FinalStep> UiChannel::take_posted() const
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->posted.empty()) {
        return std::nullopt;
    }
    FinalStep next = std::move(shared_->posted.front());
    shared_->posted.pop_front();
    return next;
}

void UiChannel::post(UiTask task, const QString& failure_prefix) const
{
    // Posting under the lock keeps the App alive until the call is queued; Qt discards queued calls of
    // an object when it is destroyed, so none runs after the App is gone. One call per task, queued in
    // the order of the tasks, so each call takes the oldest.
    std::lock_guard lock(shared_->mutex);
    App* app = shared_->app;
    if (app == nullptr) {
        return;
    }
    shared_->posted.push_back({std::move(task), failure_prefix});
    QMetaObject::invokeMethod(app, "run_posted_task", Qt::QueuedConnection);
}

} // namespace morvane
