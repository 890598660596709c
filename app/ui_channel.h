// The way back from a worker to the window. It outlives the App: once the App is gone (the window was
// closed while a release check or a scan still waited on the network), posts are dropped.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "app/worker_errors.h"

namespace morvane {

class App;

// A step a worker hands to the UI thread; it runs once, there, and only while the App lives, so it
// may use the App.
using UiTask = std::function<void()>;

class UiChannel {
public:
    explicit UiChannel(App* app);

    // Queues the task for the UI thread; tasks posted by one thread run in the order posted. Any thread.
    void post(UiTask task) const;
    // Formats the failure with the command's prefixes at once, on the calling thread, and posts it to
    // the App's error path.
    void post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes) const;
    // Drops every later post. Called by the App as it is destroyed, which discards the queued ones.
    void close() const;

private:
    void post_to_app(std::function<void(App&)> task) const;

    struct Shared {
        std::mutex mutex;
        App* app = nullptr;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace morvane
