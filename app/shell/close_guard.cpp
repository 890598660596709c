// Closing the window never cuts an install or restore in half: while one runs, the user may ask for
// the window to close once the last one has ended. Release checks and scans do not hold it open.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/app.h"
#include "app/widgets/download_progress_view.h"

namespace morvane {
namespace {

// How often a close that waits for an open message box looks again.
constexpr int MODAL_RETRY_MS = 200;

} // namespace

bool App::allow_close()
{
    if (running_folder_operations() == 0) {
        return true;
    }
    if (!page.download_progress->has_downloads()) {
        close_when_idle_ = dependencies.dialogs->ask_yes_no(
            QStringLiteral("An install or restore is still running.\n\nClose the updater once it has finished?"));
    } else {
        // While a download runs, the user may also stop it: the install then rolls back, and the window
        // closes once that is done.
        const std::optional<int> answer = dependencies.dialogs->ask_choice(
            QStringLiteral("An install or restore is still running.\n\nClose the updater once it has finished, or "
                           "cancel the download and close once the install has been rolled back?"),
            {QStringLiteral("Close When Finished"), QStringLiteral("Cancel Download and Close"),
             QStringLiteral("Keep Open")});
        close_when_idle_ = answer == 0 || answer == 1;
        if (answer == 1) {
            page.download_progress->cancel_all();
        }
    }
    // The last one may have ended while the question was open.
    return close_when_idle_ && running_folder_operations() == 0;
}

void App::close_if_requested()
{
    if (!close_when_idle_ || running_folder_operations() > 0) {
        return;
    }
    // A completion's message box may still be open: the user reads it first.
    if (QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(MODAL_RETRY_MS, this, [this] { close_if_requested(); });
        return;
    }
    root->close();
}

} // namespace morvane
