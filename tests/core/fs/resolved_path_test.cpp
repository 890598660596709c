/*
 * Tests resolved_path, which makes a path absolute and resolves the part that exists on disk:
 * dots, links and, on Windows, letter case. Whatever is missing is appended in its written form.
 * The ResolvedPath fixture builds a temporary tree and stores what the folder itself resolves to
 * in root_. Every expectation is written below root_, so no result depends on how the temporary
 * folder's own path happens to be spelled.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Two names of 150 characters joined by a separator make 301 characters, so any path built on this
// passes 260 characters.
const std::string LONG_NAMES = std::string(150, 'a') + "/" + std::string(150, 'b');

fs::path below(const fs::path& folder, const std::string& relative)
{
    // make_preferred turns the forward slashes of the case strings into the platform's separator,
    // so each case is written once for every platform.
    return folder / fs::path(relative).make_preferred();
}

// A folder holding Game/Sub, a file and a chain of folders past 260 characters, and what the folder
// itself resolves to.
class ResolvedPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.make_dir(below("", "Game/Sub"));
        dir_.write_file("plain.txt", "x");
        dir_.make_dir(below("", LONG_NAMES));
        std::error_code error;
        root_ = resolved_path(dir_.path(), error);
        ASSERT_FALSE(error) << error.message();
    }

    testing::TempDir dir_;
    fs::path root_;
};

TEST_F(ResolvedPath, TheFolderItselfResolvesToAnAbsolutePathWithoutTheLongForm)
{
    std::error_code error;
    EXPECT_TRUE(root_.is_absolute());
    EXPECT_TRUE(same_file(root_, dir_.path(), error));
    EXPECT_FALSE(path_to_utf8(root_).starts_with("\\\\?\\")) << path_to_utf8(root_);
}

struct ResolvedPathCase {
    const char* what;
    std::string written;  // below the folder
    std::string resolved; // below what the folder resolves to
};

// Makes test output name a failing case by its what text instead of dumping its fields.
void PrintTo(const ResolvedPathCase& resolved_case, std::ostream* out)
{
    *out << resolved_case.what;
}

class ResolvedPathCases : public ResolvedPath, public ::testing::WithParamInterface<ResolvedPathCase> {};

TEST_P(ResolvedPathCases, ResolveWhatExistsAndKeepTheRestAsWritten)
{
    std::error_code error;
    const fs::path resolved = resolved_path(below(dir_.path(), GetParam().written), error);
    EXPECT_FALSE(error) << error.message();
    // For example, "Game/Missing/../Sub" expects "Game/Sub": the .. still folds away although
    // Missing does not exist, so dots in the missing tail are removed by text alone.
    EXPECT_EQ(resolved, below(root_, GetParam().resolved)) << GetParam().what;
}

std::vector<ResolvedPathCase> resolved_path_cases()
{
    std::vector<ResolvedPathCase> cases{
        {"an existing folder", "Game/Sub", "Game/Sub"},
        {"a missing tail", "Game/Missing/new.txt", "Game/Missing/new.txt"},
        {"dots", "Game/./Sub/../Sub", "Game/Sub"},
        {"dots in a missing tail", "Game/Missing/../Sub", "Game/Sub"},
        {"below a file", "plain.txt/below", "plain.txt/below"},
        {"past 260 characters", LONG_NAMES + "/Missing", LONG_NAMES + "/Missing"},
    };
#ifdef _WIN32
    // Only on Windows do names match regardless of case, so only there "GAME/sub" finds the
    // folders on disk and takes their stored spelling, while the missing tail keeps its own.
    cases.push_back({"letter case as on the disk", "GAME/sub/Missing", "Game/Sub/Missing"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolvedPathCases, ::testing::ValuesIn(resolved_path_cases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ResolvedPath, FollowsLinksAsFarAsThePathExists)
{
    // Creating symbolic links can be refused by the platform or its settings, so the test is
    // skipped instead of failing.
    if (!testing::symbolic_links_supported()) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    fs::create_directory_symlink(dir_ / "Game", dir_ / "Linked");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    std::error_code error;
    EXPECT_EQ(resolved_path(dir_ / "Linked" / "Sub", error), root_ / "Game" / "Sub");
    // Linked resolves to Game, and the missing Missing/new.txt is appended below it unchanged.
    EXPECT_EQ(resolved_path(dir_ / "Linked" / "Missing" / "new.txt", error), root_ / "Game" / "Missing" / "new.txt");
    // A link that leads nowhere is where the existing part ends.
    EXPECT_EQ(resolved_path(dir_ / "dangling" / "new.txt", error), root_ / "dangling" / "new.txt");
    EXPECT_FALSE(error) << error.message();
}

} // namespace
} // namespace morvane
