// The download line of the "App Status" card: how much of the running downloads has arrived, in a
// readable unit, with the percentage and a thin progress bar when the sizes are known, and a "Cancel"
// button that stops them. Hidden while nothing downloads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "app/widgets/download_cancellation.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace morvane {

class DownloadProgressView : public QWidget {
public:
    explicit DownloadProgressView(QWidget* parent);

    // A number for a new download's entries. Any thread.
    std::uint64_t new_download_id();
    // What the reporters read to learn that the user stopped their download. Any thread.
    std::shared_ptr<DownloadCancellation> cancellation() const { return cancellation_; }
    // The download has `done` bytes of `total`, when known. Several downloads show as one sum.
    void show_progress(std::uint64_t id, std::uint64_t done, std::optional<std::uint64_t> total);
    // The download's work has ended; the line disappears with the last one.
    void end_progress(std::uint64_t id);
    // Stops every download, running or still to come: the window is closing.
    void cancel_all();

    // What the line shows; empty while nothing downloads.
    QString text() const;
    // The bar's percentage, or none while no bar shows.
    std::optional<int> percent() const;
    // Whether any download is shown.
    bool has_downloads() const { return !downloads_.empty(); }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    struct Download {
        std::uint64_t done;
        std::optional<std::uint64_t> total;
    };
    void update_display();

    std::atomic<std::uint64_t> next_id_{1};
    std::shared_ptr<DownloadCancellation> cancellation_ = std::make_shared<DownloadCancellation>();
    std::map<std::uint64_t, Download> downloads_;
    std::optional<int> percent_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_button_;
};

// "1.2 MB": bytes in the largest unit that keeps a whole part, one decimal above bytes.
QString readable_size(std::uint64_t bytes);

} // namespace morvane
