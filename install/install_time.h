// How long installing a downloaded package may take, judged before it is unpacked: an install that has
// to be done by a moment (a launch's) goes ahead only when it can finish by then.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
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

} // namespace morvane
