// The running total of an operation's download, made from the engine's per-file progress, which starts
// again from zero with each file.
#pragma once

#include <cstdint>
#include <optional>

namespace morvane {

struct DownloadTotal {
    std::uint64_t done;
    std::optional<std::uint64_t> total; // none while no size is known
};

class PackageProgress {
public:
    // `expected_total`: the size of everything the operation downloads, when the release states it;
    // otherwise the sizes the server announces are added up as the files begin.
    explicit PackageProgress(std::optional<std::uint64_t> expected_total) : expected_total_(expected_total) {}

    // Takes one report of the current file and returns the whole download's progress. A report that
    // repeats the last one is the same file still, as the download repeats its count while it waits.
    DownloadTotal add(std::uint64_t received, std::optional<std::uint64_t> file_total);

private:
    std::optional<std::uint64_t> expected_total_;
    std::uint64_t earlier_files_ = 0; // bytes of the files downloaded before the current one
    std::uint64_t file_received_ = 0;
    std::optional<std::uint64_t> file_total_;
};

} // namespace morvane
