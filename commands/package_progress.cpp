#include "commands/package_progress.h"

namespace morvane {

DownloadTotal PackageProgress::add(std::uint64_t received, std::optional<std::uint64_t> file_total)
{
    // A count that falls, or a file that had already reached its announced size, means the next file
    // has begun. The same report again is the download's heartbeat while it waits: still the same file.
    const bool repeated = received == file_received_ && file_total == file_total_;
    const bool previous_complete = file_total_ && file_received_ > 0 && file_received_ >= *file_total_;
    if (!repeated && (received < file_received_ || previous_complete)) {
        earlier_files_ += file_received_;
    }
    file_received_ = received;
    file_total_ = file_total;

    std::optional<std::uint64_t> total = expected_total_;
    if (!total && file_total) {
        total = earlier_files_ + *file_total;
    }
    return {earlier_files_ + received, total};
}

} // namespace morvane
