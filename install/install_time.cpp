#include "install/install_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "install/archive/zip_archive.h"

namespace morvane {

namespace {

// The figures err on the slow side. The development machine's bench/install_bench installs 40,000 files
// of 1 KiB in 8.5 s (0.21 ms a file) and 2,000 files of 1 MiB at about 270 MB/s; a loaded player's
// machine took 19 s for a package of 40,000 files (0.5 ms a file). A file is taken at twice the loaded
// machine's time, and the bytes at 10 MB/s, the least an SD card of speed class 10 (as players put in a
// Steam Deck) promises to write.
constexpr double SECONDS_PER_FILE = 0.001;
constexpr double BYTES_PER_SECOND = 10e6;
// The journal, the manifest, the flush to the disk and what a busy machine adds.
constexpr double MARGIN_SECONDS = 5;
// No package takes longer; it keeps the estimate of an absurd archive a number a clock can add.
constexpr double LONGEST_SECONDS = 24 * 3600;

std::string whole_seconds_up(std::chrono::steady_clock::duration duration)
{
    return std::to_string(static_cast<long>(std::ceil(std::max(0.0, std::chrono::duration<double>(duration).count()))));
}

} // namespace

PackageMeasure measure_package(const std::vector<std::filesystem::path>& archives)
{
    PackageMeasure package;
    for (const auto& archive : archives) {
        ArchiveDirectory directory(archive);
        while (const auto entry = directory.next()) {
            if (!entry->names_folder()) {
                ++package.files;
                package.bytes += std::min(entry->size, std::numeric_limits<std::uint64_t>::max() - package.bytes);
            }
        }
    }
    return package;
}

std::chrono::milliseconds estimated_install_time(const PackageMeasure& package)
{
    const double seconds = MARGIN_SECONDS + static_cast<double>(package.files) * SECONDS_PER_FILE +
                           static_cast<double>(package.bytes) / BYTES_PER_SECOND;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, LONGEST_SECONDS) * 1000));
}

std::optional<std::string> install_time_shortfall(const std::vector<std::filesystem::path>& archives,
                                                  std::chrono::steady_clock::time_point finish_by)
{
    const auto needed = estimated_install_time(measure_package(archives));
    const auto left = finish_by - std::chrono::steady_clock::now();
    if (needed <= left) {
        return std::nullopt;
    }
    return "its install could take up to " + whole_seconds_up(needed) + " s, and " + whole_seconds_up(left) +
           " s were left before the game starts.";
}

} // namespace morvane
