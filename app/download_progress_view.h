// The download line of the "App Status" card: how much of the running downloads has arrived, in a
// readable unit, with the percentage and a thin bar when the sizes are known. Hidden while nothing
// downloads; it keeps its room then, so the cards do not jump when it appears.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

#include <QString>
#include <QWidget>

class QLabel;

namespace morvane {

class DownloadProgressBar;

class DownloadProgressView : public QWidget {
public:
    explicit DownloadProgressView(QWidget* parent);

    // A number for a new download's entries. Any thread.
    std::uint64_t new_download_id();
    // The download has `done` bytes of `total`, when known. Several downloads show as one sum.
    void show_progress(std::uint64_t id, std::uint64_t done, std::optional<std::uint64_t> total);
    // The download's work has ended; the line disappears with the last one.
    void end_progress(std::uint64_t id);

    // What the line shows; empty while nothing downloads.
    QString text() const;
    // The bar's percentage, or none while no bar shows.
    std::optional<int> percent() const;

private:
    struct Download {
        std::uint64_t done;
        std::optional<std::uint64_t> total;
    };
    void update_display();

    std::atomic<std::uint64_t> next_id_{1};
    std::map<std::uint64_t, Download> downloads_;
    std::optional<int> percent_;
    QLabel* label_;
    DownloadProgressBar* bar_;
};

// "1.2 MB": bytes in the largest unit that keeps a whole part, one decimal above bytes.
QString readable_size(std::uint64_t bytes);

} // namespace morvane
