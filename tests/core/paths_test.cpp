/*
 * Tests path normalisation by text alone under Windows and POSIX rules. Each function takes the
 * working folder as an argument, so both rule sets run on any platform. normalize_path applies the
 * host's rules against the real working folder. Checks that containment is decided by whole
 * components, and that paths convert to and from UTF-8.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

struct NormalizeCase {
    const char* path;
    const char* cwd;
    const char* expected;
};

class WindowsNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(WindowsNormalize, AppliesTheWindowsRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(normalize_windows_path(c.path, c.cwd), c.expected);
}

// "C:relative" has a drive but no root, so it takes the working folder of drive C. "\Games" has a
// root but no drive, so it takes drive D from "D:\Work". A .. above a root stays at the root.
// Trailing and doubled separators vanish, and the drive letter keeps its written case.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsNormalize,
                         ::testing::Values(NormalizeCase{"C:/Games/RE4/", "C:\\Work", "C:\\Games\\RE4"},
                                           NormalizeCase{"C:\\Games\\Old\\..\\RE4", "C:\\Work", "C:\\Games\\RE4"},
                                           NormalizeCase{"Games\\RE4", "C:\\Work", "C:\\Work\\Games\\RE4"},
                                           NormalizeCase{"..\\RE4", "C:\\Work\\Sub", "C:\\Work\\RE4"},
                                           NormalizeCase{"C:\\", "C:\\Work", "C:\\"},
                                           NormalizeCase{"C:/", "C:\\Work", "C:\\"},
                                           NormalizeCase{"C:\\..\\..", "C:\\Work", "C:\\"},
                                           NormalizeCase{"C:\\a\\\\b\\.\\c\\\\", "C:\\Work", "C:\\a\\b\\c"},
                                           NormalizeCase{"d:/steam/SteamApps", "C:\\Work", "d:\\steam\\SteamApps"},
                                           NormalizeCase{"\\Games", "D:\\Work", "D:\\Games"},
                                           NormalizeCase{"//server/share/a/../b/", "C:\\Work", "\\\\server\\share\\b"},
                                           NormalizeCase{"C:relative", "C:\\Work", "C:\\Work\\relative"}));

class PosixNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(PosixNormalize, AppliesThePosixRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(normalize_posix_path(c.path, c.cwd), c.expected);
}

// Under these rules "//a" collapses to "/a", whereas the Windows rules keep a leading double
// separator as a network path.
INSTANTIATE_TEST_SUITE_P(Cases, PosixNormalize,
                         ::testing::Values(NormalizeCase{"/games/old/../RE4/", "/work", "/games/RE4"},
                                           NormalizeCase{"games/RE4", "/work", "/work/games/RE4"},
                                           NormalizeCase{"//a//./b/.", "/work", "/a/b"},
                                           NormalizeCase{"/../..", "/work", "/"},
                                           NormalizeCase{".", "/work/x", "/work/x"}));

TEST(NormalizePath, MakesRelativePathsAbsoluteWithoutTouchingTheDisk)
{
    const auto cwd = std::filesystem::current_path();
    // The folder does not exist, so a correct result shows that .. is folded by text and not by
    // consulting the disk.
    const auto result = normalize_path("no-such-folder/sub/../leaf/");
    EXPECT_EQ(result, normalize_path(cwd / "no-such-folder" / "leaf"));
    EXPECT_TRUE(result.is_absolute());
    EXPECT_FALSE(std::filesystem::exists(result));
}

TEST(IsWithin, ComparesWholeComponents)
{
    EXPECT_TRUE(is_within("/x/dest", "/x/dest"));
    EXPECT_TRUE(is_within("/x/dest", "/x/dest/a/b"));
    EXPECT_TRUE(is_within("/x/dest/", "/x/dest/a"));
    // "/x/dest2" shares the text "/x/dest" but not the whole component, so it is not within.
    EXPECT_FALSE(is_within("/x/dest", "/x/dest2"));
    // A path that steps out through .. is not within, even though its text starts with the base.
    EXPECT_FALSE(is_within("/x/dest", "/x/dest/../other"));
    EXPECT_FALSE(is_within("/x/dest", "/x"));
}

TEST(Utf8Paths, RoundTripNonAsciiNames)
{
    const std::string name = "Spiele/Gr\xC3\xBC\xC3\x9F"
                             "e";
    // Converting to a path and back must return the same UTF-8 bytes.
    EXPECT_EQ(path_to_utf8(path_from_utf8(name)), name);
}

} // namespace
} // namespace morvane
