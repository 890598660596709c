#include "core/fs/system_path.h"

#include <string>

#include <gtest/gtest.h>

namespace morvane {
namespace {

namespace fs = std::filesystem;

// 300 characters pass the 260-character limit on their own, whatever precedes them.
const std::wstring LONG_NAME(300, L'a');

struct SystemPathCase {
    const char* what;
    std::wstring path;
    std::wstring expected;
};

class SystemPathForms : public ::testing::TestWithParam<SystemPathCase> {};

TEST_P(SystemPathForms, TakeTheExtendedFormOnlyWhenTooLong)
{
    EXPECT_EQ(system_path(fs::path(GetParam().path)).native(), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPathForms,
    ::testing::Values(SystemPathCase{"short", L"C:\\Games\\RE2\\re2.exe", L"C:\\Games\\RE2\\re2.exe"},
                      SystemPathCase{"long", L"C:\\Games\\" + LONG_NAME, L"\\\\?\\C:\\Games\\" + LONG_NAME},
                      SystemPathCase{"long, slashes and dots", L"C:/Games/./old/../" + LONG_NAME + L"/re2.exe",
                                     L"\\\\?\\C:\\Games\\" + LONG_NAME + L"\\re2.exe"},
                      SystemPathCase{"long network path", L"\\\\nas\\games\\" + LONG_NAME,
                                     L"\\\\?\\UNC\\nas\\games\\" + LONG_NAME},
                      SystemPathCase{"already extended", L"\\\\?\\C:\\" + LONG_NAME, L"\\\\?\\C:\\" + LONG_NAME},
                      SystemPathCase{"longer than any path", L"C:\\" + std::wstring(40000, L'a'),
                                     L"C:\\" + std::wstring(40000, L'a')}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SystemPath, ALongRelativePathIsTakenAgainstTheWorkingFolder)
{
    const auto expected = L"\\\\?\\" + (fs::current_path() / LONG_NAME).native();
    EXPECT_EQ(system_path(fs::path(LONG_NAME)).native(), expected);
}

} // namespace
} // namespace morvane
