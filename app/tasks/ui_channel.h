// The way back from a worker to the window. It outlives the App: once the App is gone (the window was
// closed while a release check or a scan still waited on the network), posts are dropped.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QString>

#include "commands/worker_errors.h"

namespace morvane {

class App;

// A step a worker hands to the UI thread; it runs once, there, and only while the App lives, and it
// receives the App. A worker reaches the window in no other way: its body captures the channel and plain
// values, never the App or a widget.
using UiTask = std::function<void(App&)>;

// What an install or restore ends with: the step that shows its result on the UI thread (its
// completion, or the report of its failure), and what a failure of that step is reported as.
struct FinalStep {
    UiTask task;
    QString failure_prefix;
};

// The step that shows a worker's failure, its text formatted at once with the command's prefixes: the
// App's error path, or report_cancellation for the user's cancellation.
UiTask failure_report(const std::exception_ptr& failure, const ErrorPrefixes& prefixes);

// From a folder operation's catch block: the final step that reports the failure, with the command's
// prefixes ("Install cancelled." alone for the user's cancellation).
FinalStep failure_step(const std::exception_ptr& failure, const ErrorPrefixes& prefixes);

class UiChannel {
public:
    explicit UiChannel(App* app);

    // What a posted task's failure is reported as, before its message, when the poster names nothing
    // more precise.
    static const QString DEFAULT_FAILURE_PREFIX;

    // Queues the task for the UI thread; tasks posted by one thread run in the order posted. Any thread.
    // A failure of the task ends it and reaches the App's error path as `failure_prefix` followed by
    // its message, e.g. "The release check finished, but its result could not be saved: ".
    void post(UiTask task, const QString& failure_prefix = DEFAULT_FAILURE_PREFIX) const;
    // Formats the failure with the command's prefixes at once, on the calling thread, and posts it to
    // the App's error path; the user's cancellation goes to report_cancellation instead.
    void post_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes) const;
    // Drops every later post and the queued ones. Called by the App as it is destroyed.
    void close() const;
    // The App's side, on the UI thread: the oldest queued task, which each post's queued call takes.
    std::optional<FinalStep> take_posted() const;

private:
    // The tasks wait here, under the mutex, rather than inside Qt's queued calls: Qt hands those from
    // thread to thread with locks the thread sanitizer cannot see, and a task holds the worker's data.
    struct Shared {
        std::mutex mutex;
        App* app = nullptr;
        std::deque<FinalStep> posted;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace morvane
