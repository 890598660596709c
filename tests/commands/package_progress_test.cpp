/*
 * Feeds PackageProgress a sequence of per-file download reports and checks only the last total it
 * returns. The rows show how the next file is told from a repeat: a report equal to the last adds
 * nothing, even once the file is complete, while a different report after a complete file, or a
 * smaller count, starts the next file. Its announced size joins the total unless an expected total
 * was given, and a missing size leaves no total.
 */
#include "commands/package_progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace morvane::testing {
namespace {

using Report = std::pair<std::uint64_t, std::optional<std::uint64_t>>; // received, the file's announced size

struct ProgressCase {
    const char* label;
    std::optional<std::uint64_t> expected_total;
    std::vector<Report> reports;
    std::uint64_t done;
    std::optional<std::uint64_t> total;
};

class PackageProgressTotals : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(PackageProgressTotals, AddUpTheFilesOnce)
{
    PackageProgress progress(GetParam().expected_total);
    // Starts empty, so a row with no reports would compare against zero and no total.
    DownloadTotal last{0, std::nullopt};
    for (const auto& [received, file_total] : GetParam().reports) {
        last = progress.add(received, file_total);
    }
    EXPECT_EQ(last.done, GetParam().done);
    EXPECT_EQ(last.total, GetParam().total);
}

// The download repeats its count about once a second while it waits, also once a file is complete.
INSTANTIATE_TEST_SUITE_P(
    Reports, PackageProgressTotals,
    ::testing::Values(
        ProgressCase{"RepeatedWhileAFileWaits", std::nullopt, {{100, 1000}, {100, 1000}}, 100, 1000},
        ProgressCase{"RepeatedOnceAFileIsComplete", 1500, {{1000, 1000}, {1000, 1000}}, 1000, 1500},
        ProgressCase{"NextFileAfterACompleteOne", std::nullopt, {{1000, 1000}, {10, 500}}, 1010, 1500},
        ProgressCase{
            "NextFileOfTheSameSize", std::nullopt, {{1000, 1000}, {1000, 1000}, {400, 1000}, {1000, 1000}}, 2000, 2000},
        ProgressCase{
            "NextFileWithoutAnnouncedSizes", std::nullopt, {{600, {}}, {600, {}}, {50, {}}}, 650, std::nullopt},
        ProgressCase{"ExpectedTotalStays", 5000, {{100, 800}, {800, 800}, {30, 900}}, 830, 5000}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace morvane::testing
