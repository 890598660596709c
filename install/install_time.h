// How long installing a downloaded package may take, judged before it is unpacked: an install that has
// to be done by a moment (a launch's) goes ahead only when it can finish by then.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct PackageMeasure {
    std::uint64_t files = 0; // file entries of the archives
    std::uint64_t bytes = 0; // their declared unpacked sizes
};

// Adds up the file entries of the archives from their central directories; nothing is unpacked.
// Throws std::runtime_error "Could not open archive ..." as ArchiveDirectory does.
PackageMeasure measure_package(const std::vector<std::filesystem::path>& archives);

// A generous estimate of the unpack, backup and install of such a package on a slow machine.
std::chrono::milliseconds estimated_install_time(const PackageMeasure& package);

// When the package in the archives is estimated to need more than the time left until `finish_by`, the
// sentence that says so ("its install could take up to 12 s, and 3 s were left before the game starts.");
// none when it fits. Throws as measure_package does.
std::optional<std::string> install_time_shortfall(const std::vector<std::filesystem::path>& archives,
                                                  std::chrono::steady_clock::time_point finish_by);

} // namespace morvane
