#include "app/ui_channel.h"

#include <QMetaObject>

#include "app/app.h"
#include "app/text_conversion.h"

namespace morvane {

UiChannel::UiChannel(App* app) : shared_(std::make_shared<Shared>())
{
    shared_->app = app;
}

void UiChannel::post(UiTask task) const
{
    post_to_app([task = std::move(task)](App&) { task(); });
}

void UiChannel::post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes) const
{
    post_to_app([text = to_qstring(describe_worker_failure(failure, prefixes))](App& app) { app.handle_error(text); });
}

void UiChannel::close() const
{
    std::lock_guard lock(shared_->mutex);
    shared_->app = nullptr;
}

void UiChannel::post_to_app(std::function<void(App&)> task) const
{
    // Posting under the lock keeps the App alive until the call is queued; Qt discards queued calls of
    // an object when it is destroyed, so none runs after the App is gone.
    std::lock_guard lock(shared_->mutex);
    App* app = shared_->app;
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        app, [app, task = std::move(task)] { App::run_ui_step([&] { task(*app); }); }, Qt::QueuedConnection);
}

} // namespace morvane
